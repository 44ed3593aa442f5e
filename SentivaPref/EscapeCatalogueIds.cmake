# lupdate writes message ids as they stand, so an id holding "&" ("Improve Velna & Dictation")
# makes a catalogue that lrelease cannot read. Escapes every bare ampersand of the file TS.
file(READ "${TS}" text)
string(REPLACE "&" "&amp;" text "${text}")
foreach(entity amp lt gt quot apos "#")
  string(REPLACE "&amp;${entity}" "&${entity}" text "${text}")
endforeach()
file(WRITE "${TS}" "${text}")
