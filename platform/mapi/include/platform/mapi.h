// MAPI: sessions, message stores, folders, tables, messages and properties.
//
// The declarations follow the documented messaging interface: names, argument conventions,
// property tags, flags, result codes and memory rules. Behind them is a message store over a
// Maildir (the Maildir++ layout): a profile names the Maildir, its store has one top folder
// (the profile's display name) with the Inbox (the Maildir's own cur/ and new/) and one folder
// per Maildir++ subfolder below it.
//
// Memory: every buffer a call hands out (property values, entry identifiers, row sets) comes
// from MAPIAllocateBuffer; free property values and identifiers with MAPIFreeBuffer and row
// sets with FreeProws. Every object handed out carries one reference for the caller.
//
// Threads: the add-in's scan and training read messages on two threads of their own
// (addin/mail/message_text_pipeline.h) while the calling thread reads the contents table and
// moves messages, all through one store. What each object allows:
// - AddRef and Release, the memory functions and MAPIInitialize, MAPIUninitialize and
//   MAPILogonEx: any thread, at any time. MAPILogonEx's reason for a failure is the calling
//   thread's own.
// - A message store: OpenEntry, CompareEntryIDs and GetLastError from several threads at once;
//   GetLastError answers for the calling thread's own last failure.
// - A message: its calls take turns under its own lock, so several threads may share one; the
//   add-in gives each message to one reader.
// - A folder: any thread, but its GetLastError tells of the folder's last CopyMessages, whoever
//   made it: move through a folder from one thread.
// - A table: its calls take turns under its own lock, but its position is shared, so one
//   thread reads a table.
// - An IMAP store's objects share its one connection: their commands take turns on it.
#ifndef PLATFORM_MAPI_H
#define PLATFORM_MAPI_H

#include <cstdint>
#include <string>

#include "platform/types.h"
#include "platform/unknown.h"

using ULONG_PTR = std::uintptr_t;
using LONGLONG = std::int64_t;
using LPCIID = const IID*;

// An entry identifier: opaque bytes naming a folder, a message or a store, always passed
// with its size in bytes. Compare two only through CompareEntryIDs.
using ENTRYID = BYTE;
using LPENTRYID = ENTRYID*;

// ---- Result codes --------------------------------------------------------------------------

inline constexpr HRESULT MAPI_E_CALL_FAILED = E_FAIL;
inline constexpr HRESULT MAPI_E_NOT_ENOUGH_MEMORY = E_OUTOFMEMORY;
inline constexpr HRESULT MAPI_E_INVALID_PARAMETER = E_INVALIDARG;
inline constexpr HRESULT MAPI_E_INTERFACE_NOT_SUPPORTED = E_NOINTERFACE;
inline constexpr HRESULT MAPI_E_NO_ACCESS = E_ACCESSDENIED;
inline constexpr HRESULT MAPI_E_NO_SUPPORT = MakeHresult(0x80040102);
inline constexpr HRESULT MAPI_E_BAD_CHARWIDTH = MakeHresult(0x80040103);
inline constexpr HRESULT MAPI_E_STRING_TOO_LONG = MakeHresult(0x80040105);
inline constexpr HRESULT MAPI_E_UNKNOWN_FLAGS = MakeHresult(0x80040106);
inline constexpr HRESULT MAPI_E_INVALID_ENTRYID = MakeHresult(0x80040107);
inline constexpr HRESULT MAPI_E_INVALID_OBJECT = MakeHresult(0x80040108);
inline constexpr HRESULT MAPI_E_OBJECT_CHANGED = MakeHresult(0x80040109);
inline constexpr HRESULT MAPI_E_OBJECT_DELETED = MakeHresult(0x8004010A);
inline constexpr HRESULT MAPI_E_NOT_FOUND = MakeHresult(0x8004010F);
inline constexpr HRESULT MAPI_E_LOGON_FAILED = MakeHresult(0x80040111);
inline constexpr HRESULT MAPI_E_USER_CANCEL = MakeHresult(0x80040113);
inline constexpr HRESULT MAPI_E_NETWORK_ERROR = MakeHresult(0x80040115);
inline constexpr HRESULT MAPI_E_DISK_ERROR = MakeHresult(0x80040116);
inline constexpr HRESULT MAPI_E_TOO_COMPLEX = MakeHresult(0x80040117);
inline constexpr HRESULT MAPI_E_END_OF_SESSION = MakeHresult(0x80040200);
inline constexpr HRESULT MAPI_E_TOO_BIG = MakeHresult(0x80040305);
inline constexpr HRESULT MAPI_E_COLLISION = MakeHresult(0x80040604);
inline constexpr HRESULT MAPI_E_NOT_INITIALIZED = MakeHresult(0x80040605);
inline constexpr HRESULT MAPI_W_ERRORS_RETURNED = MakeHresult(0x00040380);

// ---- Flags ---------------------------------------------------------------------------------

inline constexpr ULONG MAPI_LOGON_UI = 0x00000001;
inline constexpr ULONG MAPI_NEW_SESSION = 0x00000002;
inline constexpr ULONG MAPI_EXTENDED = 0x00000020;
inline constexpr ULONG MAPI_NO_MAIL = 0x00008000;

inline constexpr ULONG MAPI_MODIFY = 0x00000001;
inline constexpr ULONG MAPI_DEFERRED_ERRORS = 0x00000008;
inline constexpr ULONG MAPI_BEST_ACCESS = 0x00000010;
inline constexpr ULONG MAPI_UNICODE = 0x80000000;

inline constexpr ULONG MESSAGE_MOVE = 0x00000001;
inline constexpr ULONG MSGFLAG_READ = 0x00000001;
// IMessage::SetReadFlag: clear the read flag instead of setting it.
inline constexpr ULONG CLEAR_READ_FLAG = 0x00000004;
inline constexpr ULONG MSGSTATUS_DELMARKED = 0x00000008;

inline constexpr ULONG OPEN_IF_EXISTS = 0x00000001;
inline constexpr ULONG FOLDER_GENERIC = 1;

// Object types reported by OpenEntry.
inline constexpr ULONG MAPI_STORE = 1;
inline constexpr ULONG MAPI_FOLDER = 3;
inline constexpr ULONG MAPI_MESSAGE = 5;

// ---- Properties ----------------------------------------------------------------------------

inline constexpr ULONG PT_UNSPECIFIED = 0x0000;
inline constexpr ULONG PT_NULL = 0x0001;
inline constexpr ULONG PT_LONG = 0x0003;
inline constexpr ULONG PT_ERROR = 0x000A;
inline constexpr ULONG PT_BOOLEAN = 0x000B;
inline constexpr ULONG PT_I8 = 0x0014;
inline constexpr ULONG PT_STRING8 = 0x001E;
inline constexpr ULONG PT_BINARY = 0x0102;

constexpr ULONG PROP_TYPE(ULONG tag) { return tag & 0xFFFFu; }
constexpr ULONG PROP_ID(ULONG tag) { return tag >> 16; }
constexpr ULONG PROP_TAG(ULONG type, ULONG id) { return (id << 16) | type; }
constexpr ULONG CHANGE_PROP_TYPE(ULONG tag, ULONG type) { return (tag & 0xFFFF0000u) | type; }

inline constexpr ULONG PR_ENTRYID = 0x0FFF0102;
inline constexpr ULONG PR_DISPLAY_NAME = 0x3001001E;
inline constexpr ULONG PR_PARENT_ENTRYID = 0x0E090102;
inline constexpr ULONG PR_MESSAGE_FLAGS = 0x0E070003;
inline constexpr ULONG PR_MSG_STATUS = 0x0E170003;
inline constexpr ULONG PR_TRANSPORT_MESSAGE_HEADERS = 0x007D001E;
inline constexpr ULONG PR_SUBJECT = 0x0037001E;
inline constexpr ULONG PR_BODY = 0x1000001E;
// The message as it is stored: its header block and MIME body, bytes unchanged.
inline constexpr ULONG PR_INTERNET_CONTENT = 0x66590102;
// A folder's special use as the server announces it ("\\Junk", "\\Sent", ...), given by
// stores whose server has one; in the range MAPI leaves to providers.
inline constexpr ULONG PR_FOLDER_SPECIAL_USE = 0x67F0001E;
// The UID the server will give the next message that arrives in a folder (IMAP's UIDNEXT):
// it grows with every arrival, also one that left again, and only then. Given by stores whose
// server numbers its messages; in the range MAPI leaves to providers.
inline constexpr ULONG PR_FOLDER_NEXT_UID = 0x67F10003;
inline constexpr ULONG PR_OBJECT_TYPE = 0x0FFE0003;
inline constexpr ULONG PR_CONTENT_COUNT = 0x36020003;
inline constexpr ULONG PR_CONTENT_UNREAD = 0x36030003;
inline constexpr ULONG PR_MESSAGE_SIZE = 0x0E080003;
inline constexpr ULONG PR_SUBFOLDERS = 0x360A000B;
inline constexpr ULONG PR_DEFAULT_STORE = 0x3400000B;

struct SBinary {
  ULONG cb;
  LPBYTE lpb;
};

union PropValueUnion {
  short int i;
  LONG l;
  unsigned short int b;
  LPSTR lpszA;
  SBinary bin;
  SCODE err;
  LONGLONG li;
};

struct SPropValue {
  ULONG ulPropTag;
  ULONG dwAlignPad;
  PropValueUnion Value;
};
using LPSPropValue = SPropValue*;

// A list of property tags: cValues tags follow. Declare a fixed-size one with
// SizedSPropTagArray<N> and pass it through AsPropTagArray.
struct SPropTagArray {
  ULONG cValues;
  ULONG aulPropTag[1];
};
using LPSPropTagArray = SPropTagArray*;

template <ULONG N>
struct SizedSPropTagArray {
  ULONG cValues;
  ULONG aulPropTag[N];
};
template <ULONG N>
LPSPropTagArray AsPropTagArray(SizedSPropTagArray<N>& tags) {
  return reinterpret_cast<LPSPropTagArray>(&tags);
}

// One table row: its property values, in column order.
struct SRow {
  ULONG ulAdrEntryPad;
  ULONG cValues;
  LPSPropValue lpProps;
};

// A row set: cRows rows follow (allocated for as many as there are).
struct SRowSet {
  ULONG cRows;
  SRow aRow[1];
};
using LPSRowSet = SRowSet*;

struct SBinaryArray {
  ULONG cValues;
  SBinary* lpbin;
};
using ENTRYLIST = SBinaryArray;
using LPENTRYLIST = ENTRYLIST*;

// Restrictions: only the bitmask restriction is supported; others give MAPI_E_TOO_COMPLEX.
inline constexpr ULONG RES_BITMASK = 6;
inline constexpr ULONG BMR_EQZ = 0;
inline constexpr ULONG BMR_NEZ = 1;

struct SBitMaskRestriction {
  ULONG relBMR;
  ULONG ulPropTag;
  ULONG ulMask;
};

struct SRestriction {
  ULONG rt;
  union {
    SBitMaskRestriction resBitMask;
  } res;
};
using LPSRestriction = SRestriction*;

// Where IMAPITable::SeekRow counts from.
using BOOKMARK = ULONG;
inline constexpr BOOKMARK BOOKMARK_BEGINNING = 0;
inline constexpr BOOKMARK BOOKMARK_CURRENT = 1;
inline constexpr BOOKMARK BOOKMARK_END = 2;

struct SSortOrderSet;  // sorting is not supported; pass null
using LPSSortOrderSet = SSortOrderSet*;

struct IMAPIProgress;  // progress objects are not supported; pass null
using LPMAPIPROGRESS = IMAPIProgress*;

// What went wrong in an object's last failed call (IMAPIProp::GetLastError).
inline constexpr ULONG MAPI_ERROR_VERSION = 0;
struct MAPIERROR {
  ULONG ulVersion;
  LPSTR lpszError;      // the reason, for people
  LPSTR lpszComponent;  // who gave it
  ULONG ulLowLevelError;
  ULONG ulContext;
};
using LPMAPIERROR = MAPIERROR*;

// ---- Interfaces ----------------------------------------------------------------------------

struct IMAPITable : IUnknown {
  static constexpr IID iid{0x00020301, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

  // The columns of later rows, in this order.
  virtual HRESULT SetColumns(LPSPropTagArray columns, ULONG flags) = 0;
  // Rows of the table (after the restriction).
  virtual HRESULT GetRowCount(ULONG flags, ULONG* count) = 0;
  // Keeps only the rows that match; null removes the restriction. Moves to the first row.
  // Values are compared as they are at this call. A restriction other than RES_BITMASK on a
  // PT_LONG property gives MAPI_E_TOO_COMPLEX and leaves the table as it was; so does a
  // restriction whose search by the store failed, with the store's failure (an IMAP server
  // out of reach: MAPI_E_NETWORK_ERROR).
  virtual HRESULT Restrict(LPSRestriction restriction, ULONG flags) = 0;
  // Up to `rowCount` rows from the current position on, which moves past them. A row set of
  // 0 rows means the end. The row set is always allocated on success; free it with FreeProws.
  // A column the row cannot give holds a PT_ERROR value. A negative count (reading backwards)
  // gives MAPI_E_NO_SUPPORT.
  virtual HRESULT QueryRows(LONG rowCount, ULONG flags, LPSRowSet* rows) = 0;
  // Moves to the first row.
  virtual HRESULT SeekRowBeginning() = 0;
  // Moves `rowCount` rows (negative: back) from `origin`, stopping at the first row or after
  // the last one; `*rowsSought` (optional) gets how many rows from `origin` it moved, negative
  // when back.
  // An origin other than the three bookmarks gives MAPI_E_INVALID_PARAMETER.
  virtual HRESULT SeekRow(BOOKMARK origin, LONG rowCount, LONG* rowsSought) = 0;

 protected:
  ~IMAPITable() = default;
};

struct IMAPIProp : IUnknown {
  static constexpr IID iid{0x00020303, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

  // The values of `tags`, one per tag in order; a value that cannot be given has type PT_ERROR
  // with its error in Value.err and the call returns MAPI_W_ERRORS_RETURNED: MAPI_E_NOT_FOUND
  // for a property the object lacks (or asked for with another type), MAPI_E_NOT_ENOUGH_MEMORY
  // for one larger than the profile's "Max Property Size". Null `tags` asks for every property
  // the object has. A string ends at its first zero byte. Free `*values` with MAPIFreeBuffer.
  virtual HRESULT GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count,
                           LPSPropValue* values) = 0;
  // What made this object's last call fail with `result`: `*error` gets a MAPIERROR (free it
  // with MAPIFreeBuffer), or null when the object knows nothing more than the result code,
  // which is all that objects without their own account of errors know.
  virtual HRESULT GetLastError(HRESULT result, ULONG flags, LPMAPIERROR* error) {
    static_cast<void>(result);
    if (error == nullptr) return MAPI_E_INVALID_PARAMETER;
    if ((flags & MAPI_UNICODE) != 0) return MAPI_E_BAD_CHARWIDTH;
    *error = nullptr;
    return S_OK;
  }

 protected:
  ~IMAPIProp() = default;
};

struct IMessage : IMAPIProp {
  static constexpr IID iid{0x00020307, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

  // Sets the message's read flag, or clears it with CLEAR_READ_FLAG (other flags give
  // MAPI_E_UNKNOWN_FLAGS). Setting it takes the message into cur/ with 'S' in its flags;
  // clearing it takes the 'S' out and leaves the message in cur/. The file is renamed, never
  // copied, and never over another. A message that has gone gives MAPI_E_NOT_FOUND.
  virtual HRESULT SetReadFlag(ULONG flags) = 0;

 protected:
  ~IMessage() = default;
};

struct IMAPIContainer : IMAPIProp {
  static constexpr IID iid{0x0002030B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

  // The folder's messages, in a snapshot taken now (in delivery order, by file name, with their
  // read flags as they are now): moving messages out while the table is read neither skips
  // nor repeats a row. Columns by default: PR_ENTRYID.
  virtual HRESULT GetContentsTable(ULONG flags, IMAPITable** table) = 0;
  // The folder's direct subfolders by display name (below the top folder the Inbox first).
  // Columns by default: PR_ENTRYID, PR_DISPLAY_NAME, PR_SUBFOLDERS.
  virtual HRESULT GetHierarchyTable(ULONG flags, IMAPITable** table) = 0;

 protected:
  ~IMAPIContainer() = default;
};

struct IMAPIFolder : IMAPIContainer {
  static constexpr IID iid{0x0002030C, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

  // Creates the subfolder `name`; with OPEN_IF_EXISTS an existing one is opened instead of
  // failing with MAPI_E_COLLISION. A name that is empty, not UTF-8, or holds '/', '.' or a
  // control character other than the tab gives MAPI_E_INVALID_PARAMETER. The root folder and
  // the Inbox take no subfolders (MAPI_E_NO_SUPPORT).
  virtual HRESULT CreateFolder(ULONG folderType, LPSTR name, LPSTR comment, LPCIID iface,
                               ULONG flags, IMAPIFolder** folder) = 0;
  // Copies, or with MESSAGE_MOVE moves, the listed messages of this folder into
  // `destination` (an IMAPIFolder that holds messages, else MAPI_E_INVALID_PARAMETER). A moved
  // message keeps its state and flags; a move never overwrites a message and never leaves one
  // in both folders or in neither. A move takes a message only in the state its identifier
  // was read in: one that another program changed since (a flag set) is left where it is, with
  // MAPI_E_NOT_FOUND. Every entry is tried; the result is the first failure, e.g.
  // MAPI_E_NOT_FOUND for a message that is not (or no longer) in this folder.
  virtual HRESULT CopyMessages(LPENTRYLIST messages, LPCIID iface, LPVOID destination,
                               ULONG_PTR uiParam, LPMAPIPROGRESS progress, ULONG flags) = 0;

 protected:
  ~IMAPIFolder() = default;
};

struct IMsgStore : IMAPIProp {
  static constexpr IID iid{0x00020306, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

  // Opens the folder or message `entryId` (null or of size 0: the root folder) as `iface` (null:
  // IMAPIFolder or IMessage). `*objectType` gets MAPI_FOLDER or MAPI_MESSAGE. A folder or
  // message that has gone gives MAPI_E_NOT_FOUND; bytes that are no identifier of this store,
  // MAPI_E_INVALID_ENTRYID.
  virtual HRESULT OpenEntry(ULONG entryIdSize, LPENTRYID entryId, LPCIID iface, ULONG flags,
                            ULONG* objectType, IUnknown** object) = 0;
  // `*result` is TRUE (1) when both identifiers name the same object, else FALSE (0).
  virtual HRESULT CompareEntryIDs(ULONG size1, LPENTRYID id1, ULONG size2, LPENTRYID id2,
                                  ULONG flags, ULONG* result) = 0;
  // The identifier of the Inbox, for every message class. Free it with MAPIFreeBuffer;
  // `explicitClass`, when not null, receives an empty string to free the same way.
  virtual HRESULT GetReceiveFolder(LPSTR messageClass, ULONG flags, ULONG* entryIdSize,
                                   LPENTRYID* entryId, LPSTR* explicitClass) = 0;

 protected:
  ~IMsgStore() = default;
};

struct IMAPISession : IUnknown {
  static constexpr IID iid{0x00020300, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

  // One row per store: PR_ENTRYID, PR_DISPLAY_NAME, PR_DEFAULT_STORE.
  virtual HRESULT GetMsgStoresTable(ULONG flags, IMAPITable** table) = 0;
  virtual HRESULT OpenMsgStore(ULONG_PTR uiParam, ULONG entryIdSize, LPENTRYID entryId,
                               LPCIID iface, ULONG flags, IMsgStore** store) = 0;
  // Ends this logon. A session that later logons share ends when each of them has logged off;
  // calls on an ended session fail with MAPI_E_END_OF_SESSION. Stores opened from it stay
  // usable.
  virtual HRESULT Logoff(ULONG_PTR uiParam, ULONG flags, ULONG reserved) = 0;

 protected:
  ~IMAPISession() = default;
};

// ---- Functions -----------------------------------------------------------------------------

// Counted begin and end of MAPI use. Nothing depends on them: the calls below also work
// without MAPIInitialize.
PLATFORM_API HRESULT MAPIInitialize(LPVOID init);
PLATFORM_API void MAPIUninitialize();

// Logs on to the profile `profileName` (null or empty: the default profile; see
// platform/mapi_profiles.h). Without MAPI_NEW_SESSION, a logon in a process that already has a
// live session on that profile, itself made without MAPI_NEW_SESSION, shares it (AddRef'd, one
// more logon on it). An unknown profile, or a profile whose Maildir is missing or has no cur/
// and new/, or an IMAP profile whose server cannot be logged in to, gives MAPI_E_LOGON_FAILED. No
// user interface is ever shown.
PLATFORM_API HRESULT MAPILogonEx(ULONG_PTR uiParam, LPSTR profileName, LPSTR password, ULONG flags,
                                 IMAPISession** session);

// Why the calling thread's last failed MAPILogonEx failed, in one sentence for the user, when
// its profile's store can say more than the code (an IMAP account: a wrong password, an
// unverifiable certificate, a server that does not answer); empty otherwise.
PLATFORM_API std::string MAPILogonFailureText();

PLATFORM_API SCODE MAPIAllocateBuffer(ULONG size, LPVOID* buffer);
// Allocates memory that is freed together with `object`, a buffer from MAPIAllocateBuffer.
PLATFORM_API SCODE MAPIAllocateMore(ULONG size, LPVOID object, LPVOID* buffer);
PLATFORM_API ULONG MAPIFreeBuffer(LPVOID buffer);

// Frees a row set and every row's values.
PLATFORM_API void FreeProws(LPSRowSet rows);
PLATFORM_API ULONG UlRelease(LPVOID unknown);
// One property; a value that cannot be given is a failure (its error code), not a PT_ERROR.
PLATFORM_API HRESULT HrGetOneProp(IMAPIProp* prop, ULONG tag, LPSPropValue* value);
// Every row of `table`, after setting `columns` and `restriction` when given; fails with
// MAPI_E_TOO_BIG when there are more than `maxRows` (0: no limit). A sort order gives
// MAPI_E_TOO_COMPLEX.
PLATFORM_API HRESULT HrQueryAllRows(IMAPITable* table, LPSPropTagArray columns,
                                    LPSRestriction restriction, LPSSortOrderSet sortOrder,
                                    LONG maxRows, LPSRowSet* rows);

#endif  // PLATFORM_MAPI_H
