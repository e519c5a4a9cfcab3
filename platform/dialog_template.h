// Dialog templates: the program's dialog resources held as data, in the terms of a binary
// dialog template (styles, caption, font, and per control its class, text, identifier,
// position and size in dialog units).
//
// A resource module registers each template under its number; DialogBoxParamA finds it by
// MAKEINTRESOURCEA(number):
//
//     RegisterDialogTemplate(101, &Dialog101);
//     DialogBoxParamA(instance, MAKEINTRESOURCEA(101), NULL, proc, 0);
#pragma once

#include "platform/winuser.h"

// One control. The class is "BUTTON", "STATIC" or "COMBOBOX"; the style holds the class
// style bits together with the window styles (WS_CHILD, WS_VISIBLE, WS_TABSTOP, WS_GROUP...).
struct DLGITEMTEMPLATEDATA {
  LPCSTR className;
  LPCSTR text;  // Windows-1251; NULL for none
  int id;       // -1 for controls the program never addresses
  short x;
  short y;
  short cx;
  short cy;
  DWORD style;
  DWORD exStyle;
};

// The dialog. x, y, cx, cy are dialog units of the template font; cx, cy give the client area.
struct DLGTEMPLATEDATA {
  DWORD style;
  DWORD exStyle;
  short x;
  short y;
  short cx;
  short cy;
  LPCSTR caption;   // Windows-1251
  WORD pointSize;   // with DS_SETFONT
  LPCSTR typeface;  // with DS_SETFONT
  const DLGITEMTEMPLATEDATA* items;
  int itemCount;
};

// Registers `dialog` under resource number `id`; a later registration of the same number
// replaces it. 0 when `dialog` is NULL or the table is full.
BOOL WINAPI RegisterDialogTemplate(WORD id, const DLGTEMPLATEDATA* dialog);
// The template of MAKEINTRESOURCEA(id), or NULL when none is registered or `name` is a text.
const DLGTEMPLATEDATA* WINAPI FindDialogTemplate(LPCSTR name);
