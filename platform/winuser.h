// The window system: classes, windows, the message queue, input, painting, device contexts,
// text output, cursor, message boxes, dialogs and their controls, display settings.
//
// One thread, one queue. Top-level windows are host windows; child windows (controls) are
// drawn by the platform into their parent's client area. Text is Windows-1251 throughout;
// it becomes UTF-8 only where it meets the host (titles, fonts).
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

using ATOM = WORD;
using LONG_PTR = std::intptr_t;

// ---------------------------------------------------------------------------------------
// Procedures and resources
// ---------------------------------------------------------------------------------------

using WNDPROC = LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = INT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

// The inner cast keeps only the low 16 bits, so 65537 becomes resource 1. The result is a number
// dressed as a pointer: it may be compared or handed to a function that expects a resource name,
// but reading characters through it would touch an address below 64 KiB.
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(i))))
// Tells a number from MAKEINTRESOURCEA apart from a real string by its address: 101 shifted right
// by 16 is 0, a real string's address is not. A null pointer also passes, so code that treats null
// specially has to test for it first.
#define IS_INTRESOURCE(p) ((reinterpret_cast<std::uintptr_t>(p) >> 16) == 0)

// These names are numbers, not text: 32512 is 0x7F00 and survives the WORD cast unchanged. On the
// platform they go to LoadCursorA with a NULL instance, which selects the predefined cursors
// instead of a module's own.
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)

// ---------------------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------------------

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
// Painting is driven by the window's update rectangle, not by a queued entry. A handler that
// returns without BeginPaint or ValidateRect leaves that rectangle set, and the same message comes
// again on the next idle pass.
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
// Belongs to no window, so its hwnd is null and dispatching it reaches no procedure. The message
// loop has to recognise it itself; the exit code is in wParam.
constexpr UINT WM_QUIT = 0x0012;
// A nonzero answer means the background has been erased. A zero answer leaves the job to the
// painter, who learns of it through fErase in PAINTSTRUCT.
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
// Sent before WM_CREATE although its number is higher, so numeric order says nothing about
// sequence. The two refuse creation differently: this one by returning 0, WM_CREATE by returning
// -1.
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCCALCSIZE = 0x0083;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_DEADCHAR = 0x0103;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
// Range ends for tests of the form first <= message && message <= last. The upper end, 0x0109,
// lies above WM_SYSCHAR (0x0106), so the range also takes in numbers that have no constant here.
constexpr UINT WM_KEYFIRST = WM_KEYDOWN;
constexpr UINT WM_KEYLAST = 0x0109;
constexpr UINT WM_INITDIALOG = 0x0110;
// wParam packs the control ID in the low word and the notification code in the high word; lParam
// is the control's handle. A selection change in combo box 5 arrives as MAKEWPARAM(5,
// CBN_SELCHANGE), which is 0x00010005.
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_ENTERIDLE = 0x0121;
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
// lParam holds the client position as two 16-bit halves, which are signed. With the mouse
// captured, x can be -1: the low word then reads 0xFFFF, and LOWORD alone gives 65535. Cast each
// half to SHORT before widening it.
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_MOUSEFIRST = WM_MOUSEMOVE;
constexpr UINT WM_MOUSELAST = WM_MOUSEWHEEL;
constexpr UINT WM_PARENTNOTIFY = 0x0210;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
// First number free for a window class's private messages. The same value can mean different
// things to different classes, so such a message makes sense only when sent to a window whose
// class is known.
constexpr UINT WM_USER = 0x0400;

// WM_SIZE wParam
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;
constexpr WPARAM SIZE_MAXSHOW = 3;
constexpr WPARAM SIZE_MAXHIDE = 4;

// WM_ACTIVATE low word
constexpr WORD WA_INACTIVE = 0;
constexpr WORD WA_ACTIVE = 1;
// Activation by mouse has its own value, so test the low word for being different from
// WA_INACTIVE, not for being equal to WA_ACTIVE. Take LOWORD first: the high word carries the
// minimized state.
constexpr WORD WA_CLICKACTIVE = 2;

// WM_SYSCOMMAND wParam (test wParam & 0xFFF0)
constexpr WPARAM SC_SIZE = 0xF000;
// The low four bits of wParam are used by the system and are not part of the command. A drag by
// the caption can arrive as 0xF012; masked with 0xFFF0 it becomes 0xF010, this value, while a
// direct comparison would miss it.
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_RESTORE = 0xF120;

// WM_NCHITTEST results
constexpr LRESULT HTERROR = -2;
// Negative results are why these are signed LRESULT values. Once cut to a word, as in the low half
// of WM_SETCURSOR's lParam, -1 reads as 0xFFFF and no longer equals this constant unless cast back
// to SHORT.
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTSYSMENU = 3;
constexpr LRESULT HTBORDER = 18;
constexpr LRESULT HTCLOSE = 20;

// Mouse message wParam
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// ---------------------------------------------------------------------------------------
// Styles
// ---------------------------------------------------------------------------------------

constexpr DWORD WS_OVERLAPPED = 0x00000000;
// WS_OVERLAPPED is 0 and cannot be found with a mask: an overlapped window is one with neither
// this bit nor WS_CHILD. This is also the top bit, so the style turns negative where it is stored
// as a LONG, as in CREATESTRUCTA.
constexpr DWORD WS_POPUP = 0x80000000;
// Decides which coordinates and which storage a window uses. With it, the rectangle is relative to
// the parent's client area and drawing lands in the top-level's pixels; without it, the rectangle
// is on screen and the window has a host window.
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
// Live state and not just a creation option: Window::visible() reads this bit. It speaks for the
// one window only; a control with the bit set under a hidden parent is still not on screen, which
// is what reallyVisible() tests.
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
// Two bits, so compare the whole mask: (style & WS_CAPTION) == WS_CAPTION. A WS_POPUPWINDOW style
// has WS_BORDER alone; masked it gives 0x00800000, which is nonzero although the window has no
// caption.
constexpr DWORD WS_CAPTION = WS_BORDER | WS_DLGFRAME;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
// Same bit as WS_GROUP, just as WS_MAXIMIZEBOX shares its bit with WS_TABSTOP. The window's role
// decides the meaning: on a control these mark group starts and tab stops, on a captioned window
// they ask for caption buttons.
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
// Guards the sum of the parts: 0x00C00000 for the caption, then 0x00080000, 0x00040000, 0x00020000
// and 0x00010000 give 0x00CF0000. A mistyped bit in one of them stops the build here.
static_assert(WS_OVERLAPPEDWINDOW == 0x00CF0000);

constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

// The most negative int, a value no real coordinate would take. It has to be recognised before any
// arithmetic is done on x or width, since adding a negative offset to it overflows.
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// Class styles
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
// Double clicks are opt-in. On the platform a class without this bit gets a second WM_LBUTTONDOWN
// in place of WM_LBUTTONDBLCLK, so setting it on an existing class means handling both messages.
constexpr UINT CS_DBLCLKS = 0x0008;
// The window then keeps one DC for its lifetime (Window::ownDC). Font, colours and background mode
// selected into it carry over from one GetDC to the next, so drawing code cannot count on default
// values.
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_CLASSDC = 0x0040;
constexpr UINT CS_PARENTDC = 0x0080;
constexpr UINT CS_NOCLOSE = 0x0200;
constexpr UINT CS_SAVEBITS = 0x0800;
constexpr UINT CS_GLOBALCLASS = 0x4000;

// Dialog styles
constexpr DWORD DS_ABSALIGN = 0x0001;
// The low 16 bits of a style belong to the window's class. The bit 0x0001 is DS_ABSALIGN on a
// dialog, BS_DEFPUSHBUTTON on a button and SS_CENTER on a static, so look at the class before
// testing them.
constexpr DWORD DS_3DLOOK = 0x0004;
constexpr DWORD DS_FIXEDSYS = 0x0008;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_NOIDLEMSG = 0x0100;
constexpr DWORD DS_CONTROL = 0x0400;
constexpr DWORD DS_CENTER = 0x0800;

// Button styles (type = style & BS_TYPEMASK)
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD BS_CHECKBOX = 0x0002;
// Button types are consecutive numbers, not flags. This 3 contains the bits of both
// BS_DEFPUSHBUTTON (1) and BS_CHECKBOX (2), so a test such as style & BS_CHECKBOX gives false
// hits; mask with BS_TYPEMASK and compare for equality.
constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
constexpr DWORD BS_RADIOBUTTON = 0x0004;
constexpr DWORD BS_3STATE = 0x0005;
constexpr DWORD BS_AUTO3STATE = 0x0006;
constexpr DWORD BS_GROUPBOX = 0x0007;
constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
constexpr DWORD BS_OWNERDRAW = 0x000B;
constexpr DWORD BS_TYPEMASK = 0x000F;
constexpr DWORD BS_LEFTTEXT = 0x0020;
constexpr DWORD BS_TEXT = 0x0000;
constexpr DWORD BS_LEFT = 0x0100;
constexpr DWORD BS_RIGHT = 0x0200;
// Centring is both side bits together, 0x0100 | 0x0200, and BS_VCENTER is likewise BS_TOP |
// BS_BOTTOM. Test for the pair before testing one side, or centred text is taken for left-aligned.
constexpr DWORD BS_CENTER = 0x0300;
constexpr DWORD BS_TOP = 0x0400;
constexpr DWORD BS_BOTTOM = 0x0800;
constexpr DWORD BS_VCENTER = 0x0C00;
constexpr DWORD BS_MULTILINE = 0x2000;
constexpr DWORD BS_NOTIFY = 0x4000;
constexpr DWORD BS_FLAT = 0x8000;

// Static styles
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SS_SIMPLE = 0x000B;
constexpr DWORD SS_LEFTNOWORDWRAP = 0x000C;
// Covers the type number in the low five bits. The modifiers below start at 0x0080, so masking
// keeps them out of the comparison: 0x0081 & 0x001F is 1, SS_CENTER with SS_NOPREFIX removed.
constexpr DWORD SS_TYPEMASK = 0x001F;
constexpr DWORD SS_NOPREFIX = 0x0080;
constexpr DWORD SS_NOTIFY = 0x0100;
constexpr DWORD SS_SUNKEN = 0x1000;

// Combo box styles
constexpr DWORD CBS_SIMPLE = 0x0001;
constexpr DWORD CBS_DROPDOWN = 0x0002;
// The three kinds are the numbers 1, 2 and 3 in the low two bits, and this one equals CBS_SIMPLE |
// CBS_DROPDOWN. Compare style & 3 with the kind wanted; testing for CBS_DROPDOWN alone also
// matches a drop-down list.
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
constexpr DWORD CBS_SORT = 0x0100;
constexpr DWORD CBS_HASSTRINGS = 0x0200;
constexpr DWORD CBS_NOINTEGRALHEIGHT = 0x0400;
constexpr DWORD CBS_DISABLENOSCROLL = 0x0800;

// ---------------------------------------------------------------------------------------
// Controls and dialogs
// ---------------------------------------------------------------------------------------

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_GETSTATE = 0x00F2;
constexpr UINT BM_SETSTATE = 0x00F3;
constexpr UINT BM_SETSTYLE = 0x00F4;
constexpr UINT BM_CLICK = 0x00F5;

constexpr LRESULT BST_UNCHECKED = 0x0000;
constexpr LRESULT BST_CHECKED = 0x0001;
constexpr LRESULT BST_INDETERMINATE = 0x0002;
// From here on the values are flags, while the check state below them is a number from 0 to 2 in
// the low two bits. A checked button with the focus reports 0x0001 | 0x0008 = 9 to BM_GETSTATE, so
// mask with 3 before comparing with BST_CHECKED.
constexpr LRESULT BST_PUSHED = 0x0004;
constexpr LRESULT BST_FOCUS = 0x0008;

// Being 0, it leaves wParam of WM_COMMAND equal to the bare control ID: MAKEWPARAM(IDOK,
// BN_CLICKED) is 1. Other codes need the high word looked at, and they overlap with the CBN_
// values, so code 1 means different things from a button and a combo box.
constexpr WORD BN_CLICKED = 0;
constexpr WORD BN_PAINT = 1;
constexpr WORD BN_HILITE = 2;
constexpr WORD BN_UNHILITE = 3;
constexpr WORD BN_DISABLE = 4;
constexpr WORD BN_DOUBLECLICKED = 5;
constexpr WORD BN_SETFOCUS = 6;
constexpr WORD BN_KILLFOCUS = 7;

constexpr UINT CB_GETEDITSEL = 0x0140;
constexpr UINT CB_LIMITTEXT = 0x0141;
constexpr UINT CB_SETEDITSEL = 0x0142;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
// The numbers are fixed by the message protocol and are not a running count: 0x0145 has no
// constant here. Do not close the gap or derive one value from its neighbour.
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_FINDSTRING = 0x014C;
constexpr UINT CB_SELECTSTRING = 0x014D;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_SHOWDROPDOWN = 0x014F;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT CB_GETDROPPEDCONTROLRECT = 0x0152;
constexpr UINT CB_SETITEMHEIGHT = 0x0153;
constexpr UINT CB_GETITEMHEIGHT = 0x0154;
constexpr UINT CB_SETEXTENDEDUI = 0x0155;
constexpr UINT CB_GETEXTENDEDUI = 0x0156;
constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;

constexpr LRESULT CB_OKAY = 0;
// Doubles as the answer for an empty selection: CB_GETCURSEL gives it when no item is chosen.
// Check for it before using the result as an index. CB_SETCURSEL with -1 clears the selection and
// also answers -1, which is then not a failure.
constexpr LRESULT CB_ERR = -1;
constexpr LRESULT CB_ERRSPACE = -2;

// An int because WORD cannot hold -1. The code travels in the high word of wParam, where it reads
// as 0xFFFF; HIWORD therefore gives 65535, which matches only after a cast to SHORT.
constexpr int CBN_ERRSPACE = -1;
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_DBLCLK = 2;
constexpr WORD CBN_SETFOCUS = 3;
constexpr WORD CBN_KILLFOCUS = 4;
constexpr WORD CBN_EDITCHANGE = 5;
constexpr WORD CBN_EDITUPDATE = 6;
constexpr WORD CBN_DROPDOWN = 7;
constexpr WORD CBN_CLOSEUP = 8;
constexpr WORD CBN_SELENDOK = 9;
constexpr WORD CBN_SELENDCANCEL = 10;

// WM_GETDLGCODE results
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
// The same bit as DLGC_WANTALLKEYS under a second name. A control's answer cannot tell the two
// apart, and a switch cannot list both as cases.
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// Dialog messages share the private range from WM_USER, so they mean this only to a dialog window;
// another class may use 0x0400 for something else.
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
// Marks a valid answer to DM_GETDEFID: it fills the high word and the button's ID the low one, so
// default button 1 gives 0x534B0001. Without the marker, an answer of 0 would be ambiguous.
constexpr WORD DC_HASDEFID = 0x534B;

// ---------------------------------------------------------------------------------------
// ShowWindow, PeekMessage, MessageBox
// ---------------------------------------------------------------------------------------

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
// Several commands have two names for one value (1 here, 3 for maximize), so a switch can list
// only one of each pair. The commands are plain numbers and cannot be combined with |.
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

constexpr UINT PM_NOREMOVE = 0x0000;
// Without this flag the message stays queued and the next peek returns it again, so a loop that
// dispatches what it peeked with PM_NOREMOVE would handle the same message repeatedly.
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
// The icon is a number in bits 4 to 7: 0x30 is also MB_ICONHAND | MB_ICONQUESTION. Extract it with
// type & 0xF0 and compare; the button set in the low four bits works the same way with & 0x0F.
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;

// GetWindowLong indices
constexpr int GWL_WNDPROC = -4;
constexpr int GWL_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
// The slot holds a pointer-sized value. SetWindowLongA and GetWindowLongA carry only 32 bits, so
// on a 64-bit host an object address must go through the LongPtr pair; the same holds for
// GWL_WNDPROC.
constexpr int GWLP_USERDATA = -21;

// ---------------------------------------------------------------------------------------
// Virtual keys
// ---------------------------------------------------------------------------------------

constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_CLEAR = 0x0C;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_LWIN = 0x5B;
constexpr int VK_RWIN = 0x5C;
// Letters and digits have no constants in this list: on the platform their key codes are the
// upper-case ASCII characters, so 'A' (0x41) and '0' (0x30) are compared directly.
constexpr int VK_APPS = 0x5D;
// The ten digits are consecutive, so a digit is key - VK_NUMPAD0: 0x65 gives 5. The function keys
// allow the same arithmetic, with VK_F1 + 11 = 0x7B being VK_F12.
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_NUMPAD1 = 0x61;
constexpr int VK_NUMPAD2 = 0x62;
constexpr int VK_NUMPAD3 = 0x63;
constexpr int VK_NUMPAD4 = 0x64;
constexpr int VK_NUMPAD5 = 0x65;
constexpr int VK_NUMPAD6 = 0x66;
constexpr int VK_NUMPAD7 = 0x67;
constexpr int VK_NUMPAD8 = 0x68;
constexpr int VK_NUMPAD9 = 0x69;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SEPARATOR = 0x6C;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;
constexpr int VK_F2 = 0x71;
constexpr int VK_F3 = 0x72;
constexpr int VK_F4 = 0x73;
constexpr int VK_F5 = 0x74;
constexpr int VK_F6 = 0x75;
constexpr int VK_F7 = 0x76;
constexpr int VK_F8 = 0x77;
constexpr int VK_F9 = 0x78;
constexpr int VK_F10 = 0x79;
constexpr int VK_F11 = 0x7A;
constexpr int VK_F12 = 0x7B;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
// Key messages normally carry the side-neutral VK_SHIFT, VK_CONTROL and VK_MENU in wParam. The
// sided codes are for asking about one key's state, so a WM_KEYDOWN handler that waits for this
// value would wait in vain.
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;
// The numbered OEM keys stand for a position on the keyboard, and the character there depends on
// the layout. Take text from WM_CHAR. The range also has a gap, from 0xC0 to 0xDB, so it cannot be
// indexed in one run.
constexpr int VK_OEM_1 = 0xBA;
constexpr int VK_OEM_PLUS = 0xBB;
constexpr int VK_OEM_COMMA = 0xBC;
constexpr int VK_OEM_MINUS = 0xBD;
constexpr int VK_OEM_PERIOD = 0xBE;
constexpr int VK_OEM_2 = 0xBF;
constexpr int VK_OEM_3 = 0xC0;
constexpr int VK_OEM_4 = 0xDB;
constexpr int VK_OEM_5 = 0xDC;
constexpr int VK_OEM_6 = 0xDD;
constexpr int VK_OEM_7 = 0xDE;

// ---------------------------------------------------------------------------------------
// GDI constants
// ---------------------------------------------------------------------------------------

// GetStockObject
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
// Brushes, pens and fonts share one index space but GetStockObject returns them as untyped
// pointers. The cast at the call has to match the group the index comes from; the compiler cannot
// catch a font taken for a brush.
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;

// GetDeviceCaps
constexpr int DRIVERVERSION = 0;
constexpr int TECHNOLOGY = 2;
constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int VREFRESH = 116;

// SetBkMode
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Cannot collide with a colour built by RGB, which fills only the low 24 bits: RGB(255, 255, 255)
// is 0x00FFFFFF.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// GetSysColor indices
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int COLOR_HOTLIGHT = 26;
constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;
constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
constexpr int COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_BTNHILIGHT = COLOR_BTNHIGHLIGHT;

// GetSystemMetrics
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;

// ---------------------------------------------------------------------------------------
// Structures
// ---------------------------------------------------------------------------------------

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};

// Filled by PeekMessageA and passed unchanged to TranslateMessage and DispatchMessageA. pt is the
// cursor in screen coordinates, while the position inside a mouse message's lParam is in client
// coordinates, so the two differ by the client origin.
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
using LPMSG = MSG*;

// What lParam points to during WM_NCCREATE and WM_CREATE. lpCreateParams hands over the last
// argument of CreateWindowExA, the usual way to get an object pointer to the procedure before any
// other state is stored. Size and position run in reverse, cy, cx, y, x, so a positional
// initialiser is easy to get wrong.
struct CREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};
using LPCREATESTRUCTA = CREATESTRUCTA*;

// Filled by BeginPaint and given back to EndPaint, so it must live across the whole paint. rcPaint
// is in client coordinates and limits what needs drawing; nonzero fErase means the background is
// still to be filled by the painter.
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

// cx and cy are a width and height, not a right and bottom edge. Look at flags first: with
// SWP_NOMOVE or SWP_NOSIZE set, the matching pair does not describe a change.
struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
};

// The first rectangle works in both directions: it comes in as the proposed window rectangle and
// goes out as the client rectangle, in the same coordinates.
struct NCCALCSIZE_PARAMS {
  RECT rgrc[3];
  WINDOWPOS* lppos;
};

// tmHeight is tmAscent + tmDescent, and tmInternalLeading lies inside it. The character height is
// therefore tmHeight - tmInternalLeading: a 16-pixel cell with 3 pixels of leading holds a
// 13-pixel font, which a LOGFONT would request as height -13.
struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

struct POINTL {
  LONG x;
  LONG y;
};

// The 148-byte display settings record. The printer arm of the union at offset 44 is not
// declared; the display arm covers the same 16 bytes.
struct DEVMODEA {
  BYTE dmDeviceName[32];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  // An input as well as a description: the caller sets it before the call, and it bounds what is
  // written. With 124, dmDisplayFrequency (bytes 120 to 123) is filled and dmICMMethod at 124 is
  // left alone; with 122, the frequency is left alone too.
  WORD dmSize;
  WORD dmDriverExtra;
  // A set of DM_ bits saying which members count. A width placed in dmPelsWidth without
  // DM_PELSWIDTH here is to be treated as not given.
  DWORD dmFields;
  POINTL dmPosition;
  DWORD dmDisplayOrientation;
  DWORD dmDisplayFixedOutput;
  SHORT dmColor;
  SHORT dmDuplex;
  SHORT dmYResolution;
  SHORT dmTTOption;
  SHORT dmCollate;
  BYTE dmFormName[32];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFlags;  // also dmNup
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
};
using LPDEVMODEA = DEVMODEA*;
// The offsets add up without padding: the header ends at 44, the 16-byte display arm at 60, five
// SHORTs at 70, the form name at 102 and dmLogPixels at 104. Eleven DWORDs then give 148.
// Inserting, removing or resizing a member breaks one of these checks.
static_assert(sizeof(DEVMODEA) == 148);
static_assert(offsetof(DEVMODEA, dmSize) == 36);
static_assert(offsetof(DEVMODEA, dmDriverExtra) == 38);
static_assert(offsetof(DEVMODEA, dmFields) == 40);
static_assert(offsetof(DEVMODEA, dmColor) == 60);
static_assert(offsetof(DEVMODEA, dmFormName) == 70);
static_assert(offsetof(DEVMODEA, dmLogPixels) == 102);
static_assert(offsetof(DEVMODEA, dmBitsPerPel) == 104);
static_assert(offsetof(DEVMODEA, dmPelsWidth) == 108);
static_assert(offsetof(DEVMODEA, dmPelsHeight) == 112);
static_assert(offsetof(DEVMODEA, dmDisplayFlags) == 116);
static_assert(offsetof(DEVMODEA, dmDisplayFrequency) == 120);
static_assert(offsetof(DEVMODEA, dmICMMethod) == 124);
static_assert(offsetof(DEVMODEA, dmReserved2) == 144);

constexpr DWORD ENUM_CURRENT_SETTINGS = static_cast<DWORD>(-1);
constexpr DWORD ENUM_REGISTRY_SETTINGS = static_cast<DWORD>(-2);

constexpr DWORD DM_BITSPERPEL = 0x00040000;
constexpr DWORD DM_PELSWIDTH = 0x00080000;
constexpr DWORD DM_PELSHEIGHT = 0x00100000;
constexpr DWORD DM_DISPLAYFLAGS = 0x00200000;
constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;

// ---------------------------------------------------------------------------------------
// Classes and windows
// ---------------------------------------------------------------------------------------

// Name, style, procedure, background brush and cursor are kept; icon, menu and extra bytes
// are ignored. 0 when the name is taken or missing.
ATOM WINAPI RegisterClassA(const WNDCLASSA* windowClass);
// Top-level x, y, width, height are the outer rectangle in screen coordinates (a
// WS_OVERLAPPEDWINDOW frame takes 8 x 27 of it, a WS_POPUP nothing); a child's are relative
// to its parent's client area and hMenu is its control ID. NULL when WM_NCCREATE refuses,
// WM_CREATE returns -1, or WM_CREATE destroyed the window.
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// SetWindowPos flags and insert-after values.
constexpr UINT SWP_NOSIZE = 0x0001;
// The NO flags switch parts of the call off, so flags 0 both moves and resizes. SWP_NOSIZE |
// SWP_NOMOVE ignores the four numbers, which is how a call that only shows or hides the window is
// written.
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
constexpr UINT SWP_NOCLIENTSIZE = 0x0800;
constexpr UINT SWP_NOCLIENTMOVE = 0x1000;
#define HWND_TOP (static_cast<HWND>(nullptr))
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<std::intptr_t>(1)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)))

// Nonzero when the window was visible before.
BOOL WINAPI ShowWindow(HWND window, int command);
// Sends WM_PAINT directly when the update region is not empty.
BOOL WINAPI UpdateWindow(HWND window);
// WM_DESTROY comes first and WM_NCDESTROY last, after which the record is marked dead and the
// handle is invalid. Code that holds a Window* across this call can still ask alive(), but must
// not go on using the window.
BOOL WINAPI DestroyWindow(HWND window);
// Top-level: x, y, cx, cy are the outer rectangle on screen; children: in the parent's
// client area. Z order is ignored.
BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// A handle is not given to a later window, so a stale one keeps failing this test instead of
// suddenly naming a stranger.
BOOL WINAPI IsWindow(HWND window);
BOOL WINAPI IsWindowVisible(HWND window);
HWND WINAPI GetParent(HWND window);
// Returns the previous focus window. Sends WM_KILLFOCUS then WM_SETFOCUS.
HWND WINAPI SetFocus(HWND window);
HWND WINAPI GetFocus();
HWND WINAPI GetActiveWindow();
// Returns nonzero when the window was disabled before; sends WM_CANCELMODE and WM_ENABLE.
BOOL WINAPI EnableWindow(HWND window, BOOL enable);
BOOL WINAPI IsWindowEnabled(HWND window);
// capacity counts the terminator, while GetWindowTextLengthA does not: a 5-character title needs a
// buffer of 6. In 1251 one character is one byte, so no other allowance is needed.
int WINAPI GetWindowTextA(HWND window, LPSTR text, int capacity);
int WINAPI GetWindowTextLengthA(HWND window);
BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text);
LONG WINAPI GetWindowLongA(HWND window, int index);
LONG WINAPI SetWindowLongA(HWND window, int index, LONG value);
LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index);
// Returns the previous value, so 0 can mean either failure or that the slot held 0. When replacing
// GWL_WNDPROC, keep the result: the new procedure needs it to pass on what it does not handle.
LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------------------

// Never waits. Order: posted messages, WM_QUIT, input, WM_PAINT. Filters are not supported
// (window NULL, range 0, 0); PM_REMOVE or PM_NOREMOVE.
BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
// Posts WM_CHAR / WM_SYSCHAR for keys that make a character.
BOOL WINAPI TranslateMessage(const MSG* msg);
// Calls the window's procedure and returns its result. TranslateMessage goes before it: the
// WM_CHAR it posts is taken ahead of waiting input, so the character arrives before the key's
// WM_KEYUP.
LRESULT WINAPI DispatchMessageA(const MSG* msg);
// Runs the procedure at once, past the queue, and returns its answer. That procedure may destroy
// windows, the caller's own included, so retest handles and records after the call.
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The message is handled later, after this call has returned. A pointer in wParam or lParam must
// still be valid then, which rules out the address of a local variable.
BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// WM_QUIT is taken only after the posted messages have run out, so work already posted is still
// handled. A procedure that keeps posting to itself delays the quit for as long as it does so.
void WINAPI PostQuitMessage(int exitCode);
// Key state from the messages taken so far: high bit while down, low bit toggled per press.
SHORT WINAPI GetKeyState(int virtualKey);
BOOL WINAPI MessageBeep(UINT type);

// ---------------------------------------------------------------------------------------
// Geometry, cursor and mouse
// ---------------------------------------------------------------------------------------

BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
// Adds the client origin to the point in place. With the classic WS_OVERLAPPEDWINDOW frame
// (4-pixel border, 19-pixel caption) a window at (100, 50) has its client (0, 0) at (104, 73).
BOOL WINAPI ClientToScreen(HWND window, LPPOINT point);
BOOL WINAPI ScreenToClient(HWND window, LPPOINT point);
BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy);
BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom);
// The left and top edges count as inside, the right and bottom do not, so rectangles that share an
// edge do not both claim a point: in 0 to 10, x = 9 is inside and x = 10 is not.
BOOL WINAPI PtInRect(const RECT* rect, POINT point);
// Each side moves, so the width grows by twice dx: (10, 10, 20, 20) with 2, 3 becomes (8, 7, 22,
// 23). Negative values shrink it, and too large a shrink leaves left beyond right.
BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy);
int WINAPI GetSystemMetrics(int index);

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name);
HCURSOR WINAPI SetCursor(HCURSOR cursor);
// A display counter: the cursor shows while it is >= 0. Returns the new value.
int WINAPI ShowCursor(BOOL show);
// Screen coordinates. A move posts one WM_MOUSEMOVE to the window under the new position.
BOOL WINAPI SetCursorPos(int x, int y);
BOOL WINAPI GetCursorPos(LPPOINT point);
// Mouse messages then go to this window even when the cursor is outside it, so client coordinates
// can be negative or beyond the size. Pair it with ReleaseCapture, and end a drag on
// WM_CAPTURECHANGED too, since capture can be lost without a button release.
HWND WINAPI SetCapture(HWND window);
BOOL WINAPI ReleaseCapture();
HWND WINAPI GetCapture();

// ---------------------------------------------------------------------------------------
// Painting and device contexts
// ---------------------------------------------------------------------------------------

HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint);
// Closes what BeginPaint opened and is one of the points where the drawing is shown. The DC in the
// structure must not be used afterwards.
BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint);
// Gives one bounding rectangle: after (0, 0, 10, 10) and (90, 90, 100, 100) were invalidated it is
// (0, 0, 100, 100). Call it before BeginPaint, which empties the region.
BOOL WINAPI GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
// rect NULL = the whole client area.
BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL WINAPI ValidateRect(HWND window, const RECT* rect);
// The client-area DC. Drawing reaches the screen at the next presentation of the window.
HDC WINAPI GetDC(HWND window);
// One call for each GetDC, with the same window. It is also a point at which the drawing is shown,
// so a DC held on to can delay the picture.
int WINAPI ReleaseDC(HWND window, HDC dc);
// BITSPIXEL is the desktop's depth (32 for a 4-byte XRGB desktop); HORZRES/VERTRES the
// DC's size; LOGPIXELSX/Y 96.
int WINAPI GetDeviceCaps(HDC dc, int index);

HGDIOBJ WINAPI GetStockObject(int index);
// Returns the object it replaces. Keep that and select it back before deleting your own, so the DC
// is not left with a deleted object.
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
BOOL WINAPI DeleteObject(HGDIOBJ object);
HBRUSH WINAPI CreateSolidBrush(COLORREF color);
DWORD WINAPI GetSysColor(int index);
// The brush belongs to the system, unlike one from CreateSolidBrush, which its creator deletes.
HBRUSH WINAPI GetSysColorBrush(int index);
// The right and bottom edges are not painted: (0, 0, 10, 10) fills 10 x 10 pixels.
int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush);

COLORREF WINAPI SetBkColor(HDC dc, COLORREF color);
COLORREF WINAPI SetTextColor(HDC dc, COLORREF color);
int WINAPI SetBkMode(HDC dc, int mode);
// (x, y) is the top-left of the text box. OPAQUE fills x .. x + advance, y .. y + tmHeight
// with the background colour first.
BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
// length says how many bytes to measure, so the text needs no terminator. The result depends on
// the font selected at that moment; select the font that will draw the text first.
BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size);
BOOL WINAPI GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);

// ---------------------------------------------------------------------------------------
// Message boxes, display settings
// ---------------------------------------------------------------------------------------

// Modal; OK, Enter, Escape and closing give IDOK. A pending quit closes it at once and is
// posted again. caption NULL means "Error".
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// Device NULL, ENUM_CURRENT_SETTINGS: the primary display's current mode. Writes only the
// fields that lie wholly below dmSize.
BOOL WINAPI EnumDisplaySettingsA(LPCSTR deviceName, DWORD modeNumber, LPDEVMODEA mode);

// ---------------------------------------------------------------------------------------
// Dialogs
// ---------------------------------------------------------------------------------------

// The template is a resource number (MAKEINTRESOURCEA). Returns EndDialog's result, 0 when
// the loop met WM_QUIT, -1 on failure.
INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC dialogProc,
                               LPARAM initParam);
// Hands the result to the waiting DialogBoxParamA. Avoid 0 and -1 as real answers: the caller
// would read them as a quit or a failure to open.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);
HWND WINAPI GetDlgItem(HWND dialog, int id);
int WINAPI GetDlgCtrlID(HWND control);
LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
// Goes before TranslateMessage and DispatchMessageA in a loop that serves a modeless dialog.
// Nonzero means the message has been dealt with, and dispatching it again would act on the key
// twice.
BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG msg);
HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
// Converts dialog units in place: x by a quarter and y by an eighth of the dialog font's average
// character size. With an 8 x 16 character, 50 x 14 units become 100 x 28 pixels, so the result
// changes with the dialog's font.
BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect);
