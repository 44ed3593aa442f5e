# lupdate writes a message id as it stands in the source, so an id holding "&" (a key that is the
# English text, such as "Bazari & Known Developers") makes the catalogue unreadable to lrelease.
# Escapes every bare "&" of the catalogue TS; the entities lupdate wrote stay as they are.
file(READ "${TS}" catalogue)
foreach(entity amp lt gt quot apos "#")
  string(REPLACE "&${entity}" "@SENTIVA_ENTITY_${entity}@" catalogue "${catalogue}")
endforeach()
string(REPLACE "&" "&amp;" catalogue "${catalogue}")
foreach(entity amp lt gt quot apos "#")
  string(REPLACE "@SENTIVA_ENTITY_${entity}@" "&${entity}" catalogue "${catalogue}")
endforeach()
file(WRITE "${TS}" "${catalogue}")
