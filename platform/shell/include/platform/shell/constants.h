// Flag words of the namespace interfaces, with the shell's values.
#pragma once

#include <cstdint>

namespace platform::shell {

// IShellFolder::EnumObjects.
inline constexpr uint32_t SHCONTF_FOLDERS = 0x0020;
inline constexpr uint32_t SHCONTF_NONFOLDERS = 0x0040;
inline constexpr uint32_t SHCONTF_INCLUDEHIDDEN = 0x0080;
inline constexpr uint32_t SHCONTF_INIT_ON_FIRST_NEXT = 0x0100;
inline constexpr uint32_t SHCONTF_NETPRINTERSRCH = 0x0200;
inline constexpr uint32_t SHCONTF_SHAREABLE = 0x0400;
inline constexpr uint32_t SHCONTF_STORAGE = 0x0800;

// IShellFolder::GetAttributesOf.
inline constexpr uint32_t SFGAO_CANCOPY = 0x00000001;
inline constexpr uint32_t SFGAO_CANMOVE = 0x00000002;
inline constexpr uint32_t SFGAO_CANLINK = 0x00000004;
inline constexpr uint32_t SFGAO_STORAGE = 0x00000008;
inline constexpr uint32_t SFGAO_CANRENAME = 0x00000010;
inline constexpr uint32_t SFGAO_CANDELETE = 0x00000020;
inline constexpr uint32_t SFGAO_HASPROPSHEET = 0x00000040;
inline constexpr uint32_t SFGAO_DROPTARGET = 0x00000100;
inline constexpr uint32_t SFGAO_CAPABILITYMASK = 0x00000177;
inline constexpr uint32_t SFGAO_ENCRYPTED = 0x00002000;
inline constexpr uint32_t SFGAO_ISSLOW = 0x00004000;
inline constexpr uint32_t SFGAO_GHOSTED = 0x00008000;
inline constexpr uint32_t SFGAO_LINK = 0x00010000;
inline constexpr uint32_t SFGAO_SHARE = 0x00020000;
inline constexpr uint32_t SFGAO_READONLY = 0x00040000;
inline constexpr uint32_t SFGAO_HIDDEN = 0x00080000;
inline constexpr uint32_t SFGAO_DISPLAYATTRMASK = 0x000FC000;
inline constexpr uint32_t SFGAO_FILESYSANCESTOR = 0x10000000;
inline constexpr uint32_t SFGAO_FOLDER = 0x20000000;
inline constexpr uint32_t SFGAO_FILESYSTEM = 0x40000000;
inline constexpr uint32_t SFGAO_HASSUBFOLDER = 0x80000000;
inline constexpr uint32_t SFGAO_CONTENTSMASK = 0x80000000;
inline constexpr uint32_t SFGAO_VALIDATE = 0x01000000;
inline constexpr uint32_t SFGAO_REMOVABLE = 0x02000000;
inline constexpr uint32_t SFGAO_COMPRESSED = 0x04000000;
inline constexpr uint32_t SFGAO_BROWSABLE = 0x08000000;
inline constexpr uint32_t SFGAO_NONENUMERATED = 0x00100000;
inline constexpr uint32_t SFGAO_NEWCONTENT = 0x00200000;
inline constexpr uint32_t SFGAO_STREAM = 0x00400000;
inline constexpr uint32_t SFGAO_STORAGEANCESTOR = 0x00800000;

// IShellFolder::GetDisplayNameOf / SetNameOf.
inline constexpr uint32_t SHGDN_NORMAL = 0x0000;
inline constexpr uint32_t SHGDN_INFOLDER = 0x0001;
inline constexpr uint32_t SHGDN_FOREDITING = 0x1000;
inline constexpr uint32_t SHGDN_FORADDRESSBAR = 0x4000;
inline constexpr uint32_t SHGDN_FORPARSING = 0x8000;

// IContextMenu::QueryContextMenu.
inline constexpr uint32_t CMF_NORMAL = 0x00000000;
inline constexpr uint32_t CMF_DEFAULTONLY = 0x00000001;
inline constexpr uint32_t CMF_VERBSONLY = 0x00000002;
inline constexpr uint32_t CMF_EXPLORE = 0x00000004;
inline constexpr uint32_t CMF_NOVERBS = 0x00000008;
inline constexpr uint32_t CMF_CANRENAME = 0x00000010;
inline constexpr uint32_t CMF_NODEFAULT = 0x00000020;
inline constexpr uint32_t CMF_INCLUDESTATIC = 0x00000040;
inline constexpr uint32_t CMF_EXTENDEDVERBS = 0x00000100;
inline constexpr uint32_t CMF_RESERVED = 0xFFFF0000;

// IContextMenu::GetCommandString.
inline constexpr uint32_t GCS_VERBA = 0x00000000;
inline constexpr uint32_t GCS_HELPTEXTA = 0x00000001;
inline constexpr uint32_t GCS_VALIDATEA = 0x00000002;
inline constexpr uint32_t GCS_VERBW = 0x00000004;
inline constexpr uint32_t GCS_HELPTEXTW = 0x00000005;
inline constexpr uint32_t GCS_VALIDATEW = 0x00000006;
inline constexpr uint32_t GCS_UNICODE = 0x00000004;

// IExtractIcon.
inline constexpr uint32_t GIL_OPENICON = 0x0001;
inline constexpr uint32_t GIL_FORSHELL = 0x0002;
inline constexpr uint32_t GIL_ASYNC = 0x0020;
inline constexpr uint32_t GIL_SIMULATEDOC = 0x0001;
inline constexpr uint32_t GIL_PERINSTANCE = 0x0002;
inline constexpr uint32_t GIL_PERCLASS = 0x0004;
inline constexpr uint32_t GIL_NOTFILENAME = 0x0008;
inline constexpr uint32_t GIL_DONTCACHE = 0x0010;

// Drag and drop.
inline constexpr uint32_t DROPEFFECT_NONE = 0;
inline constexpr uint32_t DROPEFFECT_COPY = 1;
inline constexpr uint32_t DROPEFFECT_MOVE = 2;
inline constexpr uint32_t DROPEFFECT_LINK = 4;
inline constexpr uint32_t DROPEFFECT_SCROLL = 0x80000000;
inline constexpr uint32_t MK_LBUTTON = 0x0001;
inline constexpr uint32_t MK_RBUTTON = 0x0002;
inline constexpr uint32_t MK_SHIFT = 0x0004;
inline constexpr uint32_t MK_CONTROL = 0x0008;
inline constexpr uint32_t MK_MBUTTON = 0x0010;
inline constexpr uint32_t MK_ALT = 0x0020;

// IShellView::UIActivate.
inline constexpr uint32_t SVUIA_DEACTIVATE = 0;
inline constexpr uint32_t SVUIA_ACTIVATE_NOFOCUS = 1;
inline constexpr uint32_t SVUIA_ACTIVATE_FOCUS = 2;
inline constexpr uint32_t SVUIA_INPLACEACTIVATE = 3;

// IShellView::SelectItem.
inline constexpr uint32_t SVSI_DESELECT = 0x0000;
inline constexpr uint32_t SVSI_SELECT = 0x0001;
inline constexpr uint32_t SVSI_EDIT = 0x0003;
inline constexpr uint32_t SVSI_DESELECTOTHERS = 0x0004;
inline constexpr uint32_t SVSI_ENSUREVISIBLE = 0x0008;
inline constexpr uint32_t SVSI_FOCUSED = 0x0010;

// IShellView::GetItemObject.
inline constexpr uint32_t SVGIO_BACKGROUND = 0x0000;
inline constexpr uint32_t SVGIO_SELECTION = 0x0001;
inline constexpr uint32_t SVGIO_ALLVIEW = 0x0002;

// Folder view settings (FOLDERSETTINGS).
inline constexpr uint32_t FVM_ICON = 1;
inline constexpr uint32_t FVM_SMALLICON = 2;
inline constexpr uint32_t FVM_LIST = 3;
inline constexpr uint32_t FVM_DETAILS = 4;
inline constexpr uint32_t FVM_THUMBNAIL = 5;
inline constexpr uint32_t FVM_TILE = 6;
inline constexpr uint32_t FVM_THUMBSTRIP = 7;
inline constexpr uint32_t FWF_AUTOARRANGE = 0x00000001;
inline constexpr uint32_t FWF_ABBREVIATEDNAMES = 0x00000002;
inline constexpr uint32_t FWF_SNAPTOGRID = 0x00000004;
inline constexpr uint32_t FWF_OWNERDATA = 0x00000008;
inline constexpr uint32_t FWF_BESTFITWINDOW = 0x00000010;
inline constexpr uint32_t FWF_DESKTOP = 0x00000020;
inline constexpr uint32_t FWF_SINGLESEL = 0x00000040;
inline constexpr uint32_t FWF_NOSUBFOLDERS = 0x00000080;
inline constexpr uint32_t FWF_TRANSPARENT = 0x00000100;
inline constexpr uint32_t FWF_NOCLIENTEDGE = 0x00000200;
inline constexpr uint32_t FWF_NOSCROLL = 0x00000400;
inline constexpr uint32_t FWF_ALIGNLEFT = 0x00000800;
inline constexpr uint32_t FWF_NOICONS = 0x00001000;
inline constexpr uint32_t FWF_SHOWSELALWAYS = 0x00002000;
inline constexpr uint32_t FWF_NOVISIBLE = 0x00004000;
inline constexpr uint32_t FWF_SINGLECLICKACTIVATE = 0x00008000;
inline constexpr uint32_t FWF_NOWEBVIEW = 0x00010000;
inline constexpr uint32_t FWF_HIDEFILENAMES = 0x00020000;
inline constexpr uint32_t FWF_CHECKSELECT = 0x00040000;

// IShellBrowser::BrowseObject.
inline constexpr uint32_t SBSP_DEFBROWSER = 0x0000;
inline constexpr uint32_t SBSP_SAMEBROWSER = 0x0001;
inline constexpr uint32_t SBSP_NEWBROWSER = 0x0002;
inline constexpr uint32_t SBSP_DEFMODE = 0x0000;
inline constexpr uint32_t SBSP_OPENMODE = 0x0010;
inline constexpr uint32_t SBSP_EXPLOREMODE = 0x0020;
inline constexpr uint32_t SBSP_ABSOLUTE = 0x0000;
inline constexpr uint32_t SBSP_RELATIVE = 0x1000;
inline constexpr uint32_t SBSP_PARENT = 0x2000;
inline constexpr uint32_t SBSP_NAVIGATEBACK = 0x4000;
inline constexpr uint32_t SBSP_NAVIGATEFORWARD = 0x8000;

// IShellBrowser::GetControlWindow / SendControlMsg.
inline constexpr uint32_t FCW_STATUS = 0x0001;
inline constexpr uint32_t FCW_TOOLBAR = 0x0002;
inline constexpr uint32_t FCW_TREE = 0x0003;

// Menu id ranges of the browser's shared menu.
inline constexpr uint32_t FCIDM_SHVIEWFIRST = 0x0000;
inline constexpr uint32_t FCIDM_SHVIEWLAST = 0x7FFF;
inline constexpr uint32_t FCIDM_BROWSERFIRST = 0xA000;
inline constexpr uint32_t FCIDM_BROWSERLAST = 0xBF00;
inline constexpr uint32_t FCIDM_GLOBALFIRST = 0x8000;
inline constexpr uint32_t FCIDM_GLOBALLAST = 0x9FFF;
inline constexpr uint32_t FCIDM_MENU_FILE = FCIDM_GLOBALFIRST + 0x0000;
inline constexpr uint32_t FCIDM_MENU_EDIT = FCIDM_GLOBALFIRST + 0x0040;
inline constexpr uint32_t FCIDM_MENU_VIEW = FCIDM_GLOBALFIRST + 0x0080;
inline constexpr uint32_t FCIDM_MENU_VIEW_SEP_OPTIONS = FCIDM_GLOBALFIRST + 0x0081;
inline constexpr uint32_t FCIDM_MENU_TOOLS = FCIDM_GLOBALFIRST + 0x00C0;
inline constexpr uint32_t FCIDM_MENU_TOOLS_SEP_GOTO = FCIDM_GLOBALFIRST + 0x00C1;
inline constexpr uint32_t FCIDM_MENU_HELP = FCIDM_GLOBALFIRST + 0x0100;
inline constexpr uint32_t FCIDM_MENU_FIND = FCIDM_GLOBALFIRST + 0x0140;
inline constexpr uint32_t FCIDM_MENU_EXPLORE = FCIDM_GLOBALFIRST + 0x0150;
inline constexpr uint32_t FCIDM_MENU_FAVORITES = FCIDM_GLOBALFIRST + 0x0170;
inline constexpr uint32_t FCIDM_TOOLBAR = FCIDM_BROWSERFIRST + 0;
inline constexpr uint32_t FCIDM_STATUS = FCIDM_BROWSERFIRST + 1;

// Change notification events and flags.
inline constexpr uint32_t SHCNE_RENAMEITEM = 0x00000001;
inline constexpr uint32_t SHCNE_CREATE = 0x00000002;
inline constexpr uint32_t SHCNE_DELETE = 0x00000004;
inline constexpr uint32_t SHCNE_MKDIR = 0x00000008;
inline constexpr uint32_t SHCNE_RMDIR = 0x00000010;
inline constexpr uint32_t SHCNE_MEDIAINSERTED = 0x00000020;
inline constexpr uint32_t SHCNE_MEDIAREMOVED = 0x00000040;
inline constexpr uint32_t SHCNE_DRIVEREMOVED = 0x00000080;
inline constexpr uint32_t SHCNE_DRIVEADD = 0x00000100;
inline constexpr uint32_t SHCNE_NETSHARE = 0x00000200;
inline constexpr uint32_t SHCNE_NETUNSHARE = 0x00000400;
inline constexpr uint32_t SHCNE_ATTRIBUTES = 0x00000800;
inline constexpr uint32_t SHCNE_UPDATEDIR = 0x00001000;
inline constexpr uint32_t SHCNE_UPDATEITEM = 0x00002000;
inline constexpr uint32_t SHCNE_SERVERDISCONNECT = 0x00004000;
inline constexpr uint32_t SHCNE_UPDATEIMAGE = 0x00008000;
inline constexpr uint32_t SHCNE_DRIVEADDGUI = 0x00010000;
inline constexpr uint32_t SHCNE_RENAMEFOLDER = 0x00020000;
inline constexpr uint32_t SHCNE_FREESPACE = 0x00040000;
inline constexpr uint32_t SHCNE_ASSOCCHANGED = 0x08000000;
inline constexpr uint32_t SHCNE_ALLEVENTS = 0x7FFFFFFF;
inline constexpr uint32_t SHCNF_IDLIST = 0x0000;
inline constexpr uint32_t SHCNF_PATHA = 0x0001;
inline constexpr uint32_t SHCNF_PRINTERA = 0x0002;
inline constexpr uint32_t SHCNF_DWORD = 0x0003;
inline constexpr uint32_t SHCNF_TYPE = 0x00FF;
inline constexpr uint32_t SHCNF_FLUSH = 0x1000;
inline constexpr uint32_t SHCNF_FLUSHNOWAIT = 0x2000;

}  // namespace platform::shell
