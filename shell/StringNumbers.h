#pragma once

// Numbers of the strings in the string table (shell/StringTable.cpp), one name per string,
// named after what it says or, where two strings say the same, after where it is shown. Every
// caller of LoadString and LoadQString uses these instead of spelling a number.

namespace vantrel {

// Strings that are the same in both languages.
inline constexpr int kStringDocumentTemplate = 128;  // title and document type names, "\n"-separated
inline constexpr int kStringDateFormat = 129;        // printf form: year, month, day, hour, minute
inline constexpr int kStringDateTimeFormat = 130;    // strftime form of the same

// Base ids of the strings in two languages: the Japanese text; the English one is
// kStringEnglishOffset further on (LanguageOffset() picks the user's language).
inline constexpr int kStringEnglishOffset = 1000;

inline constexpr int kStringProgramName = 1000;      // "Vantrel"
inline constexpr int kStringReceive = 1001;          // "Receive"
inline constexpr int kStringTransmit = 1002;         // "Transmit"
inline constexpr int kStringControl = 1003;          // "Control"
inline constexpr int kStringSmfConvert = 1004;       // "SMF Convert"
inline constexpr int kStringLookIn = 1005;           // "Look &in:" (the conversion dialog)
inline constexpr int kStringSaveIn = 1006;           // "&Save in:"
inline constexpr int kStringLookInTransfer = 1007;   // "&Look in:" (the receive and transmit dialogs)
inline constexpr int kStringFileName = 1008;         // "File &name:"
inline constexpr int kStringFileType = 1009;         // "Files of &type:"
inline constexpr int kStringConvert = 1010;          // "&Convert"
inline constexpr int kStringReceiveButton = 1011;    // "&Receive"
inline constexpr int kStringTransmitButton = 1012;   // "&Transmit"
inline constexpr int kStringCancel = 1013;           // "Cancel"
inline constexpr int kStringSmfConvertTitle = 1014;  // "SMF Convert"
inline constexpr int kStringReceiveTitle = 1015;     // "Receive(Card->Computer)"
inline constexpr int kStringTransmitTitle = 1016;    // "Transmit(Computer->Card)"
inline constexpr int kStringUpOneLevel = 1017;       // "Up One Level"
inline constexpr int kStringNewFolder = 1018;        // "Create New Folder"
inline constexpr int kStringList = 1020;             // "List"
inline constexpr int kStringDetails = 1021;          // "Details"
inline constexpr int kStringDesktop = 1022;          // "Desktop"
inline constexpr int kStringMyComputer = 1023;       // "My Computer"
inline constexpr int kStringCard = 1024;             // "Card"
inline constexpr int kStringControlTitle = 1025;     // "Control"
inline constexpr int kStringAllFolders = 1026;       // "All Folders"
inline constexpr int kStringContentsOf = 1027;       // "Contents of : "
inline constexpr int kStringRefresh = 1028;          // "Refresh"
inline constexpr int kStringDelete = 1029;           // "Delete"
inline constexpr int kStringNewFolderName = 1030;    // "DIR": a new folder's name before its number
inline constexpr int kStringNameHeading = 1031;      // "Name"
inline constexpr int kStringSizeHeading = 1032;      // "Size"
inline constexpr int kStringTypeHeading = 1033;      // "Type"
inline constexpr int kStringModifiedHeading = 1034;  // "Modified"
inline constexpr int kStringFolder = 1035;           // "Folder"
inline constexpr int kStringFile = 1036;             // "File"
inline constexpr int kStringSmfFiles = 1037;         // "SMF Files"
inline constexpr int kStringDialogFace = 1038;       // "MS Sans Serif": the dialogs' font face
inline constexpr int kStringSystemFolder = 1039;     // "System Folder"
inline constexpr int kStringZeroBytes = 1040;        // "0 byte"
inline constexpr int kStringKindHeading = 1041;      // "Type" (of a drive)
inline constexpr int kStringTotalSizeHeading = 1042; // "Total Size"
inline constexpr int kStringFreeSpaceHeading = 1043; // "Free Space"
inline constexpr int kStringRemovableDisk = 1044;    // "Removable Disk"
inline constexpr int kStringLocalDisk = 1045;        // "Local Disk"
inline constexpr int kStringCdRomDisc = 1046;        // "CD-ROM Disc"
inline constexpr int kStringNetworkDrive = 1047;     // "System Folder": the kind of a network drive
inline constexpr int kStringPortSetupTitle = 1048;   // "MIDI Port Setup"
inline constexpr int kStringAboutTitle = 1049;       // "About(Vantrel)"
inline constexpr int kStringFilesOfType = 1050;      // "&Files of type" (the receive and transmit dialogs)
inline constexpr int kStringNotAccessible = 1051;    // "%s is not accessible. ..."
inline constexpr int kStringAlreadyRunning = 1052;   // "Already used for another file." (in Japanese: already running)
inline constexpr int kStringPathMissing = 1053;      // "%s\nThe path does not exist. ..."
inline constexpr int kStringCannotCreate = 1054;     // "Failed to create "%s"."
// The card's backup: the folder question's title, the summary and why an entry was not received.
inline constexpr int kStringBackUpCardTitle = 1055;  // "Back Up Card"
inline constexpr int kStringBackupDone = 1056;       // "The card has been backed up to "%s" ..."
inline constexpr int kStringBackupCancelled = 1057;  // "The backup has been canceled. ..."
inline constexpr int kStringBackupSkipped = 1058;    // "These were not received:"
inline constexpr int kStringSkipListing = 1059;      // the card did not list it completely
inline constexpr int kStringSkipFolderNotMade = 1060;
inline constexpr int kStringSkipNameTaken = 1061;
inline constexpr int kStringSkipNotAComputerName = 1062;
inline constexpr int kStringSkipListedTwice = 1063;
inline constexpr int kStringSkipPathTooLong = 1064;
inline constexpr int kStringSkipRepeatedFolder = 1065;
inline constexpr int kStringSkipLinkInTheWay = 1066;
inline constexpr int kStringSkipCardStopped = 1067;
inline constexpr int kStringSkipCardRefused = 1068;
inline constexpr int kStringSkipRequestNotSent = 1069;
inline constexpr int kStringSkipNotWritten = 1070;
inline constexpr int kStringSkipOther = 1071;
// The wait window while a card step takes its time.
inline constexpr int kStringWaitingForCard = 1072;  // "Waiting for the card..."

// The first and last base id.
inline constexpr int kFirstBaseString = kStringProgramName;
inline constexpr int kLastBaseString = kStringWaitingForCard;

}  // namespace vantrel
