// Dialog 101, "Настройка RM" (language Russian): the screen mode, the Direct3D device and,
// for full screen, the video mode.
#include "resources/dialog101.h"

#include "platform/cp1251.h"
#include "platform/dialog_template.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// Template order is the tab order. The list heights include the dropped-down part.
const DLGITEMTEMPLATEDATA Dialog101Items[] = {
    {"BUTTON", CP1251("Режим экрана:"), -1, 7, 7, 94, 50, kChild | BS_GROUPBOX, 0},
    {"BUTTON", CP1251("Полноэкранный"), IDC_FULL_SCREEN, 11, 22, 88, 12, kChild | BS_AUTORADIOBUTTON, 0},
    {"BUTTON", CP1251("Оконный"), IDC_WINDOWED, 11, 37, 88, 12, kChild | BS_AUTORADIOBUTTON, 0},
    {"BUTTON", CP1251("Запуск"), IDC_LAUNCH, 111, 11, 53, 15, kChild | BS_PUSHBUTTON | WS_TABSTOP, 0},
    {"BUTTON", CP1251("Выход"), IDC_EXIT, 111, 35, 53, 15, kChild | BS_PUSHBUTTON | WS_TABSTOP, 0},
    {"COMBOBOX", nullptr, IDC_DEVICE_LIST, 7, 72, 157, 61, kChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0},
    {"STATIC", CP1251("Устройство Direct3D:"), -1, 7, 62, 74, 8, kChild | SS_LEFT | WS_GROUP, 0},
    {"BUTTON", CP1251("Аппаратное"), IDC_HARDWARE, 9, 88, 54, 8, kChild | BS_CHECKBOX, 0},
    {"BUTTON", CP1251("Цветное освещение"), IDC_COLOURED_LIGHT, 75, 88, 87, 8, kChild | BS_CHECKBOX, 0},
    {"STATIC", CP1251("Видеорежим:"), IDC_MODE_LABEL, 7, 105, 46, 8, kChild | SS_LEFT | WS_GROUP, 0},
    {"COMBOBOX", nullptr, IDC_MODE_LIST, 54, 102, 110, 70, kChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0},
};

// No WS_SYSMENU: no close box.
const DLGTEMPLATEDATA Dialog101 = {
    WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK | DS_CENTER,
    0,
    0,
    0,
    171,
    121,
    CP1251("Настройка RM"),
    10,
    "Verdana",
    Dialog101Items,
    static_cast<int>(sizeof(Dialog101Items) / sizeof(Dialog101Items[0])),
};

}  // namespace

void RegisterProgramResources() { RegisterDialogTemplate(IDD_SETUP, &Dialog101); }
