// Message maps: CCmdTarget, the map tables and the macros that build them.
#pragma once

#include <type_traits>

#include "QarnMfcDefs.h"

class CCmdTarget;

// A handle that a message carries in its WPARAM (WM_DROPFILES, WM_ICONERASEBKGND).
template <typename Handle>
Handle QarnHandleFromParam(WPARAM wParam)
{
    return reinterpret_cast<Handle>(wParam);  // NOLINT(performance-no-int-to-ptr)
}

// One map entry calls its handler through a thunk that unpacks the message parameters.
using QarnMessageThunk = LRESULT (*)(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam);

struct QarnMessageMapEntry
{
    UINT nMessage;  // WM_*; 0 ends the table
    UINT nCode;     // WM_COMMAND: the notification code (BN_CLICKED); 0 otherwise
    UINT nId;       // WM_COMMAND: the control or command id; 0 otherwise
    QarnMessageThunk pfnThunk;
};

// A class's table and the accessor of its base class's table; the chain ends at CCmdTarget.
struct QarnMessageMap
{
    const QarnMessageMap* (*pfnGetBaseMap)();
    const QarnMessageMapEntry* pEntries;
};

// The base of everything that has a message map. Handlers are found in the most derived
// class's table first, then in the tables of its bases, in that order.
class CCmdTarget
{
public:
    CCmdTarget() = default;
    virtual ~CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // The object's own table (the message-map accessor that DECLARE_MESSAGE_MAP overrides).
    virtual const QarnMessageMap* GetMessageMap() const;

    // Runs the handler of command nId with notification nCode; TRUE when the map had one.
    BOOL OnCmdMsg(UINT nId, UINT nCode, LRESULT* pResult = nullptr);

protected:
    static const QarnMessageMap* GetThisMessageMap();
    // The first entry of the map chain for the message, or null.
    const QarnMessageMapEntry* FindMessageEntry(UINT nMessage, UINT nCode, UINT nId) const;
};

// In the class: declares the table and overrides the accessor. Leaves the access protected.
#define DECLARE_MESSAGE_MAP()                         \
protected:                                            \
    static const QarnMessageMap* GetThisMessageMap(); \
    const QarnMessageMap* GetMessageMap() const override;

// In the source file: BEGIN_MESSAGE_MAP(class, base), one ON_ macro per entry, END_MESSAGE_MAP().
// Each entry is a captureless lambda, so the table is constant data.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                            \
    const QarnMessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const QarnMessageMap* theClass::GetThisMessageMap()                                   \
    {                                                                                     \
        using ThisClass = theClass;                                                       \
        using TheBaseClass = baseClass;                                                   \
        static const QarnMessageMapEntry s_entries[] = {
// clang-format off
#define END_MESSAGE_MAP()                                                                  \
            {0, 0, 0, nullptr}};                                                           \
        static_assert(std::is_class_v<ThisClass>, "a message map belongs to a class");     \
        static const QarnMessageMap s_map = {&TheBaseClass::GetThisMessageMap, s_entries}; \
        return &s_map;                                                                     \
    }
// clang-format on

#define ON_WM_PAINT()                                                     \
    {WM_PAINT, 0, 0, [](CCmdTarget* pTarget, WPARAM, LPARAM) -> LRESULT { \
         static_cast<ThisClass*>(pTarget)->OnPaint();                     \
         return 0;                                                        \
     }},

#define ON_WM_QUERYDRAGICON()                                                                   \
    {WM_QUERYDRAGICON, 0, 0, [](CCmdTarget* pTarget, WPARAM, LPARAM) -> LRESULT {               \
         return reinterpret_cast<LRESULT>(static_cast<ThisClass*>(pTarget)->OnQueryDragIcon()); \
     }},

#define ON_WM_SIZE()                                                                            \
    {WM_SIZE, 0, 0, [](CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam) -> LRESULT {          \
         static_cast<ThisClass*>(pTarget)->OnSize(static_cast<UINT>(wParam),                    \
                                                  LOWORD(static_cast<std::uintptr_t>(lParam)),  \
                                                  HIWORD(static_cast<std::uintptr_t>(lParam))); \
         return 0;                                                                              \
     }},

#define ON_WM_GETMINMAXINFO()                                                                      \
    {WM_GETMINMAXINFO, 0, 0, [](CCmdTarget* pTarget, WPARAM, LPARAM lParam) -> LRESULT {           \
         static_cast<ThisClass*>(pTarget)->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam)); \
         return 0;                                                                                 \
     }},

#define ON_WM_DROPFILES()                                                                   \
    {WM_DROPFILES, 0, 0, [](CCmdTarget* pTarget, WPARAM wParam, LPARAM) -> LRESULT {        \
         static_cast<ThisClass*>(pTarget)->OnDropFiles(QarnHandleFromParam<HDROP>(wParam)); \
         return 0;                                                                          \
     }},

// memberFxn may be qualified, as in ON_COMMAND(ID_HELP, CWinApp::OnHelp).
#define ON_COMMAND(id, memberFxn)                                                               \
    {WM_COMMAND, 0, static_cast<UINT>(id), [](CCmdTarget* pTarget, WPARAM, LPARAM) -> LRESULT { \
         static_cast<ThisClass*>(pTarget)->memberFxn();                                         \
         return 0;                                                                              \
     }},

#define ON_BN_CLICKED(id, memberFxn)                      \
    {WM_COMMAND, BN_CLICKED, static_cast<UINT>(id),       \
     [](CCmdTarget* pTarget, WPARAM, LPARAM) -> LRESULT { \
         static_cast<ThisClass*>(pTarget)->memberFxn();   \
         return 0;                                        \
     }},
