; Every text the installer and the uninstaller show, in place of NSIS's stock Japanese (which has a
; half-width "アンインストール" button and ungrammatical sentences). Included by installer.nsi
; after its pages and before MUI_LANGUAGE: Modern UI takes a text !defined here instead of its
; own, and a LangString of a "^" name replaces that string of Japanese.nlf. 1041 is Japanese
; (${LANG_JAPANESE} exists only after MUI_LANGUAGE).
;
; Each window reads $(^Name), the name of Name, and $(^NameDA), the same with "&" doubled for
; labels. $_CLICK stands for the page's "click ... to go on" line below.

; --- Modern UI: the welcome page ------------------------------------------------------------------
!define MUI_TEXT_WELCOME_INFO_TITLE "$(^NameDA)のセットアップへようこそ"
!define MUI_TEXT_WELCOME_INFO_TEXT "このウィザードでは、$(^NameDA)をこのコンピューターにインストールします。$\r$\n$\r$\n$(^NameDA)はお使いのユーザー アカウントにだけインストールされます。管理者の権限は必要ありません。$\r$\n$\r$\n$_CLICK"

; --- the folder ------------------------------------------------------------------------------------
!define MUI_TEXT_DIRECTORY_TITLE "インストール先の選択"
!define MUI_TEXT_DIRECTORY_SUBTITLE "$(^NameDA)をインストールするフォルダーを選んでください。"

; --- installing ------------------------------------------------------------------------------------
!define MUI_TEXT_INSTALLING_TITLE "インストール中"
!define MUI_TEXT_INSTALLING_SUBTITLE "$(^NameDA)をインストールしています。しばらくお待ちください。"
!define MUI_TEXT_FINISH_TITLE "インストールの完了"
!define MUI_TEXT_FINISH_SUBTITLE "インストールが正常に完了しました。"
!define MUI_TEXT_ABORT_TITLE "インストールの中止"
!define MUI_TEXT_ABORT_SUBTITLE "インストールは完了しませんでした。"
!define MUI_TEXT_ABORTWARNING "$(^Name)のセットアップを中止しますか？"

; --- the finish page -------------------------------------------------------------------------------
!define MUI_TEXT_FINISH_INFO_TITLE "$(^NameDA)のセットアップが完了しました"
!define MUI_TEXT_FINISH_INFO_TEXT "$(^NameDA)をこのコンピューターにインストールしました。$\r$\n$\r$\nセットアップを閉じるには「完了」をクリックしてください。"
!define MUI_TEXT_FINISH_INFO_REBOOT "$(^NameDA)のインストールを終えるには、コンピューターを再起動する必要があります。今すぐ再起動しますか？"
!define MUI_TEXT_FINISH_REBOOTNOW "今すぐ再起動する"
!define MUI_TEXT_FINISH_REBOOTLATER "後で自分で再起動する"
!define MUI_TEXT_FINISH_RUN "$(^NameDA)を起動する(&R)"
!define MUI_BUTTONTEXT_FINISH "完了(&F)"

; --- the uninstaller -------------------------------------------------------------------------------
!define MUI_UNTEXT_CONFIRM_TITLE "$(^NameDA)のアンインストール"
!define MUI_UNTEXT_CONFIRM_SUBTITLE "$(^NameDA)をこのコンピューターからアンインストールします。"
!define MUI_UNTEXT_UNINSTALLING_TITLE "アンインストール中"
!define MUI_UNTEXT_UNINSTALLING_SUBTITLE "$(^NameDA)をアンインストールしています。しばらくお待ちください。"
!define MUI_UNTEXT_FINISH_TITLE "アンインストールの完了"
!define MUI_UNTEXT_FINISH_SUBTITLE "アンインストールが正常に完了しました。"
!define MUI_UNTEXT_ABORT_TITLE "アンインストールの中止"
!define MUI_UNTEXT_ABORT_SUBTITLE "アンインストールは完了しませんでした。"
!define MUI_UNTEXT_FINISH_INFO_TITLE "$(^NameDA)のアンインストールが完了しました"
!define MUI_UNTEXT_FINISH_INFO_TEXT "$(^NameDA)をこのコンピューターからアンインストールしました。保管庫のファイルとそのバックアップ、設定はそのまま残っています。$\r$\n$\r$\nウィザードを閉じるには「完了」をクリックしてください。"
!define MUI_UNTEXT_FINISH_INFO_REBOOT "$(^NameDA)のアンインストールを終えるには、コンピューターを再起動する必要があります。今すぐ再起動しますか？"

; --- NSIS's own strings: the window, the buttons, the pages' bodies ---------------------------------
LangString ^SetupCaption 1041 "$(^Name) セットアップ"
LangString ^UninstallCaption 1041 "$(^Name)のアンインストール"
LangString ^BackBtn 1041 "< 戻る(&B)"
LangString ^NextBtn 1041 "次へ(&N) >"
LangString ^CancelBtn 1041 "キャンセル"
LangString ^CloseBtn 1041 "閉じる(&C)"
LangString ^InstallBtn 1041 "インストール(&I)"
LangString ^UninstallBtn 1041 "アンインストール(&U)"
LangString ^BrowseBtn 1041 "参照(&R)..."
LangString ^ShowDetailsBtn 1041 "詳細を表示(&D)"
LangString ^ClickNext 1041 "続けるには「次へ」をクリックしてください。"
LangString ^ClickInstall 1041 "インストールを始めるには「インストール」をクリックしてください。"
LangString ^ClickUninstall 1041 "アンインストールを始めるには「アンインストール」をクリックしてください。"
LangString ^DirText 1041 "$(^NameDA)を次のフォルダーにインストールします。別のフォルダーにインストールするには、「参照」をクリックしてフォルダーを選んでください。$_CLICK"
LangString ^DirSubText 1041 "インストール先のフォルダー"
LangString ^DirBrowseText 1041 "$(^NameDA)をインストールするフォルダーを選んでください。"
LangString ^SpaceRequired 1041 "必要なディスク領域: "
LangString ^SpaceAvailable 1041 "空きディスク領域: "
LangString ^Byte 1041 "B"
LangString ^Kilo 1041 " K"
LangString ^Mega 1041 " M"
LangString ^Giga 1041 " G"
LangString ^Completed 1041 "完了しました"
LangString ^CopyDetails 1041 "詳細をクリップボードにコピー"
LangString ^UninstallingText 1041 "$(^NameDA)を次のフォルダーからアンインストールします。保管庫のファイルとそのバックアップ、設定は削除されません。$_CLICK"
LangString ^UninstallingSubText 1041 "フォルダー:"

; --- NSIS's own strings: the list of details and the messages of a failed step ----------------------
LangString ^OutputFolder 1041 "出力先フォルダー: "
LangString ^CreateFolder 1041 "フォルダーの作成: "
LangString ^Extract 1041 "展開: "
LangString ^CreatedUninstaller 1041 "アンインストーラーの作成: "
LangString ^CreateShortcut 1041 "ショートカットの作成: "
LangString ^Delete 1041 "ファイルの削除: "
LangString ^RemoveFolder 1041 "フォルダーの削除: "
LangString ^ErrorCreating 1041 "作成できませんでした: "
LangString ^ErrorCreatingShortcut 1041 "ショートカットを作成できませんでした: "
LangString ^CantWrite 1041 "書き込めませんでした: "
LangString ^ErrorWriting 1041 "展開できませんでした（ファイルに書き込めません）: "
LangString ^ErrorDecompressing 1041 "データを展開できませんでした。$\r$\n$\r$\nインストーラーが壊れている可能性があります。"
LangString ^InvalidOpcode 1041 "インストーラーが壊れています（不明な命令）"
LangString ^CouldNotLoad 1041 "読み込めませんでした: "
LangString ^SymbolNotFound 1041 "関数が見つかりません: "
LangString ^FileError 1041 "次のファイルを書き込み用に開けませんでした。$\r$\n$\r$\n$0$\r$\n$\r$\nインストールを中止するには「中止」、もう一度試すには「再試行」、このファイルを飛ばして続けるには「無視」をクリックしてください。"
LangString ^FileError_NoIgnore 1041 "次のファイルを書き込み用に開けませんでした。$\r$\n$\r$\n$0$\r$\n$\r$\nもう一度試すには「再試行」、インストールを中止するには「キャンセル」をクリックしてください。"
