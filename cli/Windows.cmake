# vantrel-cli.exe
