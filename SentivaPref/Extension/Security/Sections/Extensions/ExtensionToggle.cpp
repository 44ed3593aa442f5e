/*
 * Turns an extension record into the plain values one row shows. They are copied when the toggle
 * is made, so a later change of the record shows only in a newly made toggle.
 */
#include "ExtensionToggle.h"

#include "ExtensionWrapper.h"

#include "Support/LocalizedFormat.h"

ExtensionToggle ExtensionToggle::kernelExtensionToggle(const ExtensionWrapper& kernelExtension)
{
    ExtensionToggle toggle{QStringLiteral("KernelExtensionToggle"), kernelExtension.developerName(),
                           kernelExtension.iconPath()};
    // A pending upgrade changes both label and switch: "Example" becomes "Example - Updated" in
    // the untranslated text.
    if (kernelExtension.pendingUpgrade()) {
        //: Label, variable is developer name, “Updated” refers to their application
        //% "%@ - Updated"
        toggle.label = fillPlaceholders(qtTrId("%@ - Updated"), {kernelExtension.developerName()});
        toggle.enabled = false;
    }
    return toggle;
}

ExtensionToggle ExtensionToggle::systemExtensionToggle(const ExtensionWrapper& systemExtension)
{
    QString label = systemExtension.applicationName();
    // Only a kernel record falls back to the developer's name; another kind without an application
    // name keeps an empty label.
    if (label.isEmpty() && systemExtension.kind() == ExtensionWrapper::Kind::KernelExtension)
        label = systemExtension.developerName();
    return {QStringLiteral("SystemExtensionToggle"), label, systemExtension.iconPath()};
}

ExtensionToggle ExtensionToggle::mockExtensionToggle(const ExtensionWrapper& mockExtension)
{
    return {QStringLiteral("MockExtensionToggle"), mockExtension.name(), QString()};
}
