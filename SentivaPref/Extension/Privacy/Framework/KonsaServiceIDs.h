/*
 * Gives one shared spelling to the strings that name consent services. Each constant holds exactly
 * its own name as text. KonsaWrites matches such an identifier against a stored record's service
 * by plain string equality, so changing a letter here would make existing records stop matching.
 */
#pragma once

#include <QString>

// Consent-service identifiers of the consent database.
namespace KonsaServiceID {
// As inline variables these are one object each for the whole program, however many sources
// include the header. QStringLiteral lays the text out at compile time, so copying a constant
// allocates no string data.
inline const QString kKonsaServiceAccessibility = QStringLiteral("kKonsaServiceAccessibility");
inline const QString kKonsaServiceAudioCapture = QStringLiteral("kKonsaServiceAudioCapture");
inline const QString kKonsaServiceCalendar = QStringLiteral("kKonsaServiceCalendar");
inline const QString kKonsaServiceCamera = QStringLiteral("kKonsaServiceCamera");
inline const QString kKonsaServiceDeveloperTool = QStringLiteral("kKonsaServiceDeveloperTool");
inline const QString kKonsaServiceFileProviderDomain = QStringLiteral("kKonsaServiceFileProviderDomain");
inline const QString kKonsaServiceMediaLibrary = QStringLiteral("kKonsaServiceMediaLibrary");
inline const QString kKonsaServiceMicrophone = QStringLiteral("kKonsaServiceMicrophone");
inline const QString kKonsaServiceOrvaneEvents = QStringLiteral("kKonsaServiceOrvaneEvents");
inline const QString kKonsaServicePasteboard = QStringLiteral("kKonsaServicePasteboard");
// This text is the beginning of the next one, so the two services can be told apart only by
// comparing whole strings, not prefixes.
inline const QString kKonsaServicePhotos = QStringLiteral("kKonsaServicePhotos");
inline const QString kKonsaServicePhotosAdd = QStringLiteral("kKonsaServicePhotosAdd");
inline const QString kKonsaServicePostEvent = QStringLiteral("kKonsaServicePostEvent");
inline const QString kKonsaServiceSarvine = QStringLiteral("kKonsaServiceSarvine");
inline const QString kKonsaServiceScreenCapture = QStringLiteral("kKonsaServiceScreenCapture");
inline const QString kKonsaServiceSystemPolicyAllFiles = QStringLiteral("kKonsaServiceSystemPolicyAllFiles");
inline const QString kKonsaServiceSystemPolicyDesktopFolder = QStringLiteral("kKonsaServiceSystemPolicyDesktopFolder");
inline const QString kKonsaServiceSystemPolicyDocumentsFolder = QStringLiteral("kKonsaServiceSystemPolicyDocumentsFolder");
inline const QString kKonsaServiceSystemPolicyDownloadsFolder = QStringLiteral("kKonsaServiceSystemPolicyDownloadsFolder");
inline const QString kKonsaServiceSystemPolicyNetworkVolumes = QStringLiteral("kKonsaServiceSystemPolicyNetworkVolumes");
inline const QString kKonsaServiceSystemPolicyRemovableVolumes = QStringLiteral("kKonsaServiceSystemPolicyRemovableVolumes");
inline const QString kKonsaServiceWattloGuidance = QStringLiteral("kKonsaServiceWattloGuidance");
} // namespace KonsaServiceID
