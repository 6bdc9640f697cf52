#pragma once
// The office tools the main window and the record editor reach: the cash book (list window
// of tag 13), the work log (tag 16) and the record editor's cash page "tsCash".

void RegisterOfficeTools();
