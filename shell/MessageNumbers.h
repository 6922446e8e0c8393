#pragma once

// Numbers of the messages in the message table (shell/MessageTable.cpp), one name
// per message, named after what it says. Every caller of UserInterface::message
// uses these instead of spelling a number.

namespace vantrel {

inline constexpr int kMessageDeviceInUse = 1;           // "The selected MIDI device is in use. ..."
inline constexpr int kMessageConfirmingConnections = 2; // "Confirming connections..."
inline constexpr int kMessageNoInstrument = 3;          // "Data transfer failed. ..."
inline constexpr int kMessageNoRemoteMode = 4;          // "Data transfer is not possible in th ..."
inline constexpr int kMessageSelectFile = 5;            // "Select a file before you proceed."
inline constexpr int kMessageCannotFind = 6;            // "Can't find "%s"."
inline constexpr int kMessageNameUsed = 7;              // "The name is already used. ..."
inline constexpr int kMessageFileNameRule = 8;          // "Specify up to 8 letters for the fil ..."
inline constexpr int kMessageFolderNameRule = 9;        // "Specify up to 8 letters for the fol ..."
inline constexpr int kMessageCannotOpen = 10;           // "The file could not be opened."
inline constexpr int kMessageDiskFull = 11;             // "Failed to create "%s". The disk ... full."
inline constexpr int kMessageCardFull = 12;             // "Failed to create "%s". The card is ..."
inline constexpr int kMessageReceiving = 13;            // "Receiving bulk data..."
inline constexpr int kMessageReceived = 14;             // "Reception has been completed."
inline constexpr int kMessageReceiveCancelled = 15;     // "Reception has been canceled."
inline constexpr int kMessageReceiveFailed = 16;        // "Reception failed."
inline constexpr int kMessageTransmitting = 17;         // "Transmitting bulk data..."
inline constexpr int kMessageTransmitted = 18;          // "Transmission has been completed."
inline constexpr int kMessageTransmitCancelled = 19;    // "Transmission has been canceled."
inline constexpr int kMessageTransmitFailed = 20;       // "Transmission failed."
inline constexpr int kMessageConfirmConversion = 21;    // "Are you sure you want to convert "%s" ..."
inline constexpr int kMessageConverting = 22;           // "Converting..."
inline constexpr int kMessageConverted = 23;            // "Conversion has been completed."
inline constexpr int kMessageConversionFailed = 24;     // "Conversion failed."
inline constexpr int kMessageNotFormat1 = 25;           // "The designated file is not in SMF f ..."
inline constexpr int kMessageMemoryOverflow = 26;       // "Memory overflow."
inline constexpr int kMessageFolderNotEmpty = 27;       // "Before you delete folder "%s", firs ..."
inline constexpr int kMessageConfirmDelete = 28;        // "Are you sure you want to delete "%s" ?"
inline constexpr int kMessageDeleteMissing = 29;        // "Cannot delete "%s". Cannot find ..."
inline constexpr int kMessageOverwrite = 30;            // "The folder already contains a file ..."
inline constexpr int kMessageConfirmDeleteFiles = 31;   // "Are you sure you want to delete the ..."
inline constexpr int kMessagePortLibraryMissing = 32;   // "Cannot find libPortlink.so in ..."
inline constexpr int kMessageReadOnly = 33;             // "Cannot delete Read-only files."
inline constexpr int kMessageNoRoomForBoth = 34;        // "The card has no room for the new "%s" ..."
inline constexpr int kMessageReplacedFileLost = 35;     // "Transmission failed. "%s" was deleted ..."
inline constexpr int kMessageReceivedExcept = 36;       // "Reception has been completed. These ..."
inline constexpr int kMessageNotReceived = 37;          // "These card files were not received ..."
inline constexpr int kMessageListingIncomplete = 38;    // "The card did not list all of "%s". ..."
inline constexpr int kMessageDeviceGone = 39;           // "The MIDI device was disconnected. ..."
inline constexpr int kMessageVerifyDiffers = 40;        // "Transmission has been completed, but ..."
inline constexpr int kMessageNewFileUnderTemporaryName = 41;  // "Transmission failed. The old file ..."

}  // namespace vantrel
