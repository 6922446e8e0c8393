// Generated once from the text tables; edit by hand from now on.
#include "shell/TextTables.h"

namespace vantrel {

// Entry n in Japanese at 2n, in English at 2n + 1.
constinit const std::string_view kMessageTable[kMessageCount * kLanguageCount] = {
    // 0
    "",
    "",
    // 1
    "指定されたMIDIデバイスはすでに使われています。他のアプリケーションを終了してください。",
    "The selected MIDI device is in use. Quit any applications currently using the device.",
    // 2
    "接続確認中．．．",
    "Confirming connections...",
    // 3
    "通信に失敗しました。\nMIDI機器が正しく接続されていること(ホストセレクトの設定など)を確認してください。",
    "Data transfer failed.\nConfirm the current connections (HOST SELECT switch and others).",
    // 4
    "通信できないモードになっています。\n[Exit]ボタンなどを押して通信できるモードにしてください。",
    "Data transfer is not possible in the current mode.\nPress the [EXIT] button, etc., and designate a mode that allows data transfer.",
    // 5
    "ファイルを選択してください。",
    "Select a file before you proceed.",
    // 6
    "\"%s\"が見つかりません。",
    "Can't find \"%s\".",
    // 7
    "指定された名前は既に存在します。別の名前を指定してください。",
    "The name is already used. Enter another file name.",
    // 8
    "ファイル名の指定は、８文字＋拡張子３文字以内、半角文字で指定してください。",
    "Specify up to 8 letters for the file name and up to 3 for the extension.",
    // 9
    "フォルダ名の指定は、８文字以内、半角文字で指定してください。",
    "Specify up to 8 letters for the folder name.",
    // 10
    "ファイルがオープンできません。",
    "The file could not be opened.",
    // 11
    "\"%s\"を作成できません。空ディスク領域が足りません。\nいくつかのファイルを削除して空き領域を増やしてから、やり直してください。",
    "Failed to create \"%s\".\nThe disk in the destination drive is full.",
    // 12
    "\"%s\"を作成できません。\nカードの空き容量が足りない、または、カードがライトプロテクトされています。",
    "Failed to create \"%s\".\nThe card is full or write-protected.",
    // 13
    "ファイルデータ受信中．．．",
    "Receiving bulk data...",
    // 14
    "ファイルデータの受信が終了しました。",
    "Reception has been completed.",
    // 15
    "受信処理はキャンセルされました。",
    "Reception has been canceled.",
    // 16
    "ファイルデータの受信が失敗しました。",
    "Reception failed.",
    // 17
    "ファイルデータ送信中．．．",
    "Transmitting bulk data...",
    // 18
    "ファイルデータの送信が終了しました。",
    "Transmission has been completed.",
    // 19
    "送信処理はキャンセルされました。",
    "Transmission has been canceled.",
    // 20
    "ファイルデータの送信が失敗しました。",
    "Transmission failed.",
    // 21
    "\"%s\"をSMF format0に変換してよろしいですか？",
    "Are you sure you want to convert \"%s\" into SMF format 0?",
    // 22
    "ファイルデータ変換中．．．",
    "Converting...",
    // 23
    "ファイルデータの変換が終了しました。",
    "Conversion has been completed.",
    // 24
    "ファイルデータの変換が失敗しました。",
    "Conversion failed.",
    // 25
    "指定したファイルはSMF format1のファイルではありません。",
    "The designated file is not in SMF format 1.",
    // 26
    "メモリが不足しています。",
    "Memory overflow.",
    // 27
    "フォルダ内のすべてのファイルを削除してから、フォルダ\"%s\"を削除してください。",
    "Before you delete folder \"%s\" , first delete all files in it.",
    // 28
    "\"%s\"を削除してもよろしいですか？",
    "Are you sure you want to delete \"%s\" ?",
    // 29
    "\"%s\"を削除できません。指定されたファイルが見つかりません。",
    "Cannot delete \"%s\". Cannot find the specified file.",
    // 30
    "\"%s\"は既に存在します。既存のファイルを置き換えますか？",
    "The folder already contains a file named \"%s\".\nWould you like to replace the existing file with this one?",
    // 31
    "これら %s個のファイルを削除してもよろしいですか？",
    "Are you sure you want to delete these \"%s\" files?",
    // 32: the library's file and, where it is a shared object, the folder it was looked for in
    // ({folder}, the executable's own).
#ifdef _WIN32
    "PORTLINK.DLLがみつかりません。このファイルは %s を実行するのに必要です。",
    "Cannot find PORTLINK.DLL. Windows needs this file to run %s.",
#else
    "フォルダ \"{folder}\" に libPortlink.so がみつかりません。このファイルは %s を実行するのに必要です。",
    "Cannot find libPortlink.so in the folder \"{folder}\". %s needs this file to run.",
#endif
    // 33
    "読み取り専用のファイルは、削除できません。",
    "Cannot delete Read-only files.",
    // 34
    "カードの空き容量が足りないため、新しい\"%s\"を古いファイルと同時にカードに置くことができません。\nカード上の古いファイルを先に削除してから送信しますか？",
    "The card has no room for the new \"%s\" beside the old one.\nDelete the old file on the card first, then transmit the new one?",
    // 35
    "ファイルデータの送信が失敗しました。\nカード上の\"%s\"は送信前に削除したため、カードには残っていません。コンピュータ上のファイルはそのまま残っています。",
    "Transmission failed.\n\"%s\" was deleted from the card before the new one was sent, so the card no longer holds it. The file on the computer is intact.",
    // 36
    "ファイルデータの受信が終了しました。\n次のカード上のファイルは受信しませんでした（同じ名前が二度表示されたか、コンピュータのファイル名に使えない名前です）: %s",
    "Reception has been completed.\nThese card files were not received (a name listed twice, or a name a computer file cannot have): %s",
    // 37
    "次のカード上のファイルは受信しませんでした（同じ名前が二度表示されたか、コンピュータのファイル名に使えない名前です）: %s",
    "These card files were not received (a name listed twice, or a name a computer file cannot have): %s",
    // 38
    "カードから\"%s\"の内容をすべて受け取れませんでした。表示されている内容は一部だけの可能性があります。",
    "The card did not list all of \"%s\". What is shown may be incomplete.",
    // 39: the device went away during a transfer or a card operation (unplugged interface)
    "MIDIデバイスの接続が切れました。\nMIDIデバイスを接続し直してから、もう一度実行してください。",
    "The MIDI device was disconnected.\nReconnect it and try again.",
    // 40: verify after transmit read these card files back otherwise than they were sent
    "ファイルデータの送信は終了しましたが、次のファイルはカードから読み返した内容が送信したデータと一致しませんでした。もう一度送信してください: %s",
    "Transmission has been completed, but these files read back from the card differ from the files sent. Transmit them again: %s",
    // 41: a replacement arrived whole, but after the old file was deleted it could not be
    // renamed; the argument is its card path, an arrow, and the card path it was meant to have
    "ファイルデータの送信が失敗しました。\nカード上の古いファイルは削除しましたが、新しいファイルの名前を変更できませんでした。新しいファイルは仮の名前でカードに残っています。カード上で名前を変更してください（仮の名前 → 本来の名前）: %s",
    "Transmission failed.\nThe old file was deleted from the card, but the new one could not be renamed: it is on the card under a temporary name. Rename it on the card (temporary name → intended name): %s",
    // 42: a drop onto a card folder names something that is not a file of this computer
    "このコンピュータ上のファイルだけをドロップできます。\n\"%s\"はこのコンピュータ上のファイルではありません。",
    "Only files on this computer can be dropped here.\n\"%s\" is not one.",
    // 43: a drop onto a card folder holds a folder
    "\"%s\"はフォルダです。カードに送信できるのはファイルだけです。",
    "\"%s\" is a folder. Only files can be transmitted to the card.",
    // 44: a dropped file's name is not an 8.3 card name
    "\"%s\"はカードに送信できません。ファイル名は８文字＋拡張子３文字以内、半角文字にしてください。",
    "\"%s\" cannot be transmitted to the card. A card file name has up to 8 letters and an extension of up to 3.",
    // 45: two dropped files would become one card file
    "ドロップしたファイルのうち２つが\"%s\"という同じ名前です。カードのフォルダには同じ名前のファイルを１つしか置けません。",
    "Two of the dropped files are named \"%s\". A card folder can hold only one file of that name.",
};

}  // namespace vantrel
