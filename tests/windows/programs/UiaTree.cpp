// hushwell-wine-uia: a small UI Automation client, as a screen reader is one. It finds the window
// of a given size (the editor that `hushwell-wine-host --editor` shows) and lists every element
// UI Automation gives for it and for its child windows: control type, name, value, enabled and
// toggle state. Every call that fails is named with its HRESULT, so that what the automation
// framework lacks shows plainly.
// Usage: hushwell-wine-uia WIDTH HEIGHT [SECONDS TO WAIT FOR THE WINDOW]

#include <windows.h>

#include <ole2.h>
#include <oleauto.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// MinGW's headers lack the UI Automation client interfaces. Only the methods used here are named;
// the others hold their places in the tables, in the order of Microsoft's UIAutomationClient.h.
// COM interfaces are released, never deleted: they have no virtual destructors.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
namespace uia
{
// Each use adds one pure virtual method and so fills one place in the vtable. COM calls go by
// position alone, so a missing or extra slot would send every call after it to the wrong function.
// Numbering starts at 3 because IUnknown's QueryInterface, AddRef and Release hold 0 to 2. The
// placeholders do not carry the real signatures and must not be called.
#define HUSHWELL_SLOT(n) virtual void __stdcall unused##n() = 0

// Three IUnknown methods and seven placeholders put GetCurrentPropertyValue at slot 10. The caller
// owns the VARIANT it fills and has to clear it, as propertyText does.
struct Element : IUnknown
{
    HUSHWELL_SLOT (3);
    HUSHWELL_SLOT (4);
    HUSHWELL_SLOT (5);
    HUSHWELL_SLOT (6);
    HUSHWELL_SLOT (7);
    HUSHWELL_SLOT (8);
    HUSHWELL_SLOT (9);
    virtual HRESULT __stdcall GetCurrentPropertyValue (int propertyId, VARIANT* value) = 0; // slot 10
};

// Both methods hand back an element with a reference of its own, which walk gives up with Release.
struct TreeWalker : IUnknown
{
    HUSHWELL_SLOT (3);
    virtual HRESULT __stdcall GetFirstChildElement (Element* element, Element** first) = 0; // slot 4
    HUSHWELL_SLOT (5);
    virtual HRESULT __stdcall GetNextSiblingElement (Element* element, Element** next) = 0; // slot 6
};

// The element and the walker handed out here belong to the caller: listWindow releases the root
// element, main the walker.
struct Automation : IUnknown
{
    HUSHWELL_SLOT (3);
    HUSHWELL_SLOT (4);
    HUSHWELL_SLOT (5);
    virtual HRESULT __stdcall ElementFromHandle (HWND window, Element** element) = 0; // slot 6
    HUSHWELL_SLOT (7);
    HUSHWELL_SLOT (8);
    HUSHWELL_SLOT (9);
    HUSHWELL_SLOT (10);
    HUSHWELL_SLOT (11);
    HUSHWELL_SLOT (12);
    HUSHWELL_SLOT (13);
    HUSHWELL_SLOT (14);
    HUSHWELL_SLOT (15);
    virtual HRESULT __stdcall get_RawViewWalker (TreeWalker** walker) = 0; // slot 16
};
#undef HUSHWELL_SLOT

// Used twice in main, for CoCreateInstance and for the class factory fallback. The interface id
// has to belong to the vtable declared in Automation, since the pointer that comes back is cast to
// it without a further check.
const CLSID automationClass = { 0xff48dba4, 0x60ef, 0x4201, { 0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e } };
const IID automationInterface = { 0x30cbe57d, 0xd9d0, 0x452a, { 0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee } };

// The client interface and the core API take the same property ids, so describe and Core::walk
// share these.
constexpr int controlTypeProperty = 30003;
constexpr int nameProperty = 30005;
constexpr int isEnabledProperty = 30010;
constexpr int valueProperty = 30045;
constexpr int toggleStateProperty = 30086;
// Sent as the lParam of WM_GETOBJECT. A window with a UI Automation provider gives a nonzero
// answer, and 0 means that it offers none.
constexpr LPARAM rootObjectId = -25;

// The core API (UIAutomationCoreApi.h), which the client interfaces are built on.
struct Condition
{
    int conditionType; // 0: true
};

// UiaNavigate reads this through a pointer, so the order and types of the fields are a binary
// contract. Core::step asks for no properties or patterns in advance, because Core::walk reads
// each property by itself.
struct CacheRequest
{
    Condition* viewCondition;
    int scope; // 1: the element itself
    int* properties;
    int propertyCount;
    int* patterns;
    int patternCount;
    int elementMode; // 1: full
};

using NodeFromHandle = HRESULT (__stdcall*) (HWND, void**);
using GetPropertyValue = HRESULT (__stdcall*) (void*, int, VARIANT*);
using Navigate = HRESULT (__stdcall*) (void*, int, Condition*, CacheRequest*, SAFEARRAY**, BSTR*);
using NodeRelease = BOOL (__stdcall*) (void*);

// Directions for UiaNavigate. These two are enough for a whole tree: down to the first child, then
// across from sibling to sibling.
constexpr int firstChild = 3;
constexpr int nextSibling = 1;
} // namespace uia
#pragma GCC diagnostic pop

namespace
{
// Travels through the LPARAM of EnumWindows: main sets the size, matchSize sets found. A null
// found means no match yet and keeps main's waiting loop going.
struct Search
{
    int width = 0, height = 0;
    HWND found = nullptr;
};

// Compares the outer rectangle, frame included, so WIDTH and HEIGHT must be those of the whole
// window: left 40 and right 940 make a width of 900. Returning FALSE ends the enumeration, so the
// first match wins.
BOOL CALLBACK matchSize (HWND window, LPARAM data)
{
    auto& search = *reinterpret_cast<Search*> (data);
    RECT r;
    if (IsWindowVisible (window) && GetWindowRect (window, &r) && r.right - r.left == search.width
        && r.bottom - r.top == search.height)
    {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

// Turns UTF-16 into UTF-8 for printing. A null BSTR counts as an empty string, and the text ends
// at its first null character because the length is passed as -1.
std::string narrow (BSTR text)
{
    if (text == nullptr)
        return {};
    // With length -1 the size includes the terminator: a lone "ü" gives 3, two bytes and the null,
    // so the string is made 2 long. A failed conversion gives 0 and an empty result.
    const int size = WideCharToMultiByte (CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result (static_cast<size_t> (size > 0 ? size - 1 : 0), '\0');
    // The call writes size bytes, one more than the string's length. The last is the null, which
    // lands on the string's own terminator.
    if (size > 1)
        WideCharToMultiByte (CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    return result;
}

// Callers pass the property's text through atoi. An empty text or "<HRESULT ...>" becomes 0 there
// and is listed as "other".
const char* typeName (int type)
{
    switch (type)
    {
        case 50000: return "button";
        case 50002: return "check box";
        case 50013: return "radio button";
        case 50015: return "slider";
        case 50020: return "text";
        case 50012: return "progress bar";
        case 50026: return "group";
        case 50033: return "pane";
        case 50032: return "window";
        case 50008: return "list";
        case 50007: return "list item";
        case 50004: return "edit";
        case 50025: return "custom";
        default: return "other";
    }
}

// Only reports and never stops the program, so callers test the returned pointer themselves.
// SUCCEEDED also covers S_FALSE, which CoInitializeEx returns when COM was already initialised on
// the thread.
void check (HRESULT result, const char* what)
{
    std::printf ("%s: %s (HRESULT 0x%08lx)\n", what, SUCCEEDED (result) ? "ok" : "FAILED",
                 static_cast<unsigned long> (result));
}

/** A property value read by either interface as text, or the HRESULT when the read failed. */
template <typename ReadProperty>
std::string propertyText (ReadProperty&& read)
{
    VARIANT v;
    // Must come before the read: VariantClear below also runs after a failed read, and needs a
    // valid VARIANT even if nothing was written to it.
    VariantInit (&v);
    const HRESULT result = read (&v);
    std::string text;
    // A failure becomes part of the listing, for example "<HRESULT 0x80004001>", 20 characters in
    // a buffer of 32. A successful read of a type not handled below gives an empty text, which the
    // callers treat as no value.
    if (FAILED (result))
    {
        char buffer[32];
        std::snprintf (buffer, sizeof (buffer), "<HRESULT 0x%08lx>", static_cast<unsigned long> (result));
        text = buffer;
    }
    else if (v.vt == VT_BSTR)
        text = narrow (v.bstrVal);
    else if (v.vt == VT_I4)
        text = std::to_string (v.lVal);
    else if (v.vt == VT_BOOL)
        text = v.boolVal != VARIANT_FALSE ? "true" : "false";
    // Frees the BSTR, if there was one. The text is already a copy by now.
    VariantClear (&v);
    return text;
}

std::string property (uia::Element* element, int id)
{
    return propertyText ([&] (VARIANT* v) { return element->GetCurrentPropertyValue (id, v); });
}

// Prints one line for the element and leaves its reference alone. Empty value and toggle texts are
// left out, while a failed read is not empty and so shows its HRESULT.
void describe (uia::Element* element, int depth)
{
    const auto type = property (element, uia::controlTypeProperty);
    const auto value = property (element, uia::valueProperty);
    const auto toggle = property (element, uia::toggleStateProperty);
    // The width depth * 2 applied to an empty string makes the indent, so depth 3 gives six
    // spaces. The type goes from text to number to name: "50000" becomes 50000, then "button".
    std::printf ("%*s- %s | %s", depth * 2, "", typeName (std::atoi (type.c_str())),
                 property (element, uia::nameProperty).c_str());
    if (! value.empty())
        std::printf (" | value %s", value.c_str());
    // The state arrives as an integer turned into text: 1 is on, 0 is off. Anything else, such as
    // 2 or an HRESULT, is printed as it is.
    if (! toggle.empty())
        std::printf (" | toggle %s", toggle == "1" ? "on" : toggle == "0" ? "off" : toggle.c_str());
    if (property (element, uia::isEnabledProperty) == "false")
        std::printf (" | disabled");
    std::printf ("\n");
}

// Goes depth first and returns the number of elements printed, this one included: a root with two
// childless children gives 3. The element is only borrowed; the caller releases it.
int walk (uia::TreeWalker* walker, uia::Element* element, int depth)
{
    describe (element, depth);
    int count = 1;
    uia::Element* child = nullptr;
    const HRESULT first = walker->GetFirstChildElement (element, &child);
    if (FAILED (first))
        std::printf ("%*s  (its children: HRESULT 0x%08lx)\n", depth * 2, "", static_cast<unsigned long> (first));
    // Limits the nesting, and with it the recursion. listWindow starts at depth 1, so an element
    // at depth 12 is still printed but its children are not.
    while (child != nullptr && depth < 12)
    {
        count += walk (walker, child, depth + 1);
        // The sibling is asked for before the child is released, since the child is the starting
        // point of that step. Because next starts as null, a call that sets nothing ends the loop.
        uia::Element* next = nullptr;
        walker->GetNextSiblingElement (child, &next);
        child->Release();
        child = next;
    }
    return count;
}

// Asks the window directly first and the framework second, so the output tells a window without a
// provider from a framework that cannot make an element for it. The automation object and the
// walker stay the caller's.
void listWindow (uia::Automation* automation, uia::TreeWalker* walker, HWND window, const char* what)
{
    char className[128] = {};
    GetClassNameA (window, className, sizeof (className));
    std::printf ("\n%s: HWND %p, class %s\n", what, static_cast<void*> (window), className);

    // A screen reader's first question to the window: its automation provider.
    const LRESULT provider = SendMessageW (window, WM_GETOBJECT, 0, uia::rootObjectId);
    std::printf ("WM_GETOBJECT (UiaRootObjectId) answered %lld\n", static_cast<long long> (provider));

    uia::Element* root = nullptr;
    const HRESULT result = automation->ElementFromHandle (window, &root);
    check (result, "ElementFromHandle");
    if (FAILED (result) || root == nullptr)
        return;
    std::printf ("elements in the raw view:\n");
    // The walk runs while the arguments are evaluated, so the element lines come out above their
    // total.
    std::printf ("%d element(s)\n", walk (walker, root, 1));
    root->Release();
}

// Function pointers into uiautomationcore.dll with a walk built on them. They are called without a
// null check, so all four must be set first; main makes sure of that. navigateToo chooses between
// the window's own node and the whole tree.
struct Core
{
    uia::NodeFromHandle nodeFromHandle = nullptr;
    uia::GetPropertyValue getPropertyValue = nullptr;
    uia::Navigate navigate = nullptr;
    uia::NodeRelease release = nullptr;
    bool navigateToo = true;

    std::string property (void* node, int id) const
    {
        return propertyText ([&] (VARIANT* v) { return getPropertyValue (node, id, v); });
    }

    /** The node in that direction, or null; a failure is printed once. */
    void* step (void* node, int direction) const
    {
        // Type 0 accepts every node, so the step skips nothing. Scope 1 asks for the node reached,
        // without its descendants.
        uia::Condition all{ 0 };
        uia::CacheRequest request{ &all, 1, nullptr, 0, nullptr, 0, 1 };
        SAFEARRAY* data = nullptr;
        BSTR tree = nullptr;
        const HRESULT result = navigate (node, direction, &all, &request, &data, &tree);
        // Static, hence shared by all nodes and windows of the run: only the first failure is
        // printed, and later ones just end their branch.
        static bool told = false;
        if (FAILED (result) && ! told)
        {
            told = true;
            std::printf ("UiaNavigate: FAILED (HRESULT 0x%08lx)\n", static_cast<unsigned long> (result));
        }
        void* found = nullptr;
        if (SUCCEEDED (result) && data != nullptr)
        {
            // The node is expected at the first place of a two-dimensional array. Anything but a
            // non-null VT_UNKNOWN there leaves found null, which walk takes to mean no further
            // node.
            LONG index[2] = { 0, 0 };
            VARIANT v;
            VariantInit (&v);
            if (SUCCEEDED (SafeArrayGetElement (data, index, &v)) && v.vt == VT_UNKNOWN && v.punkVal != nullptr)
            {
                // VariantClear and SafeArrayDestroy each give up a reference to the node. This
                // extra one keeps it alive for the caller, who hands it to release.
                v.punkVal->AddRef();
                found = v.punkVal;
            }
            VariantClear (&v);
            SafeArrayDestroy (data);
        }
        // Runs after a failure as well, since SysFreeString accepts null.
        SysFreeString (tree);
        return found;
    }

    // The counterpart of the free walk for core API nodes, with the same indent, depth limit and
    // count. Child nodes are released here, the node passed in by its caller.
    int walk (void* node, int depth) const
    {
        const auto type = property (node, uia::controlTypeProperty);
        const auto value = property (node, uia::valueProperty);
        const auto toggle = property (node, uia::toggleStateProperty);
        std::printf ("%*s- %s | %s", depth * 2, "", typeName (std::atoi (type.c_str())),
                     property (node, uia::nameProperty).c_str());
        if (! value.empty())
            std::printf (" | value %s", value.c_str());
        if (! toggle.empty())
            std::printf (" | toggle %s", toggle == "1" ? "on" : toggle == "0" ? "off" : toggle.c_str());
        std::printf ("\n");

        int count = 1;
        // Output is unbuffered, so if the first navigation hangs, this is the last line and shows
        // where.
        if (navigateToo && depth == 1)
            std::printf ("  (asking for its first child)\n");
        // With navigateToo off no step is taken and the walk returns 1.
        for (void* child = navigateToo && depth < 12 ? step (node, uia::firstChild) : nullptr; child != nullptr;)
        {
            count += walk (child, depth + 1);
            void* next = step (child, uia::nextSibling);
            release (child);
            child = next;
        }
        return count;
    }
};

// The result is printed either way, and a null node ends the listing for this window only. The
// node is released once its tree has been walked.
void listWithCore (const Core& core, HWND window, const char* what)
{
    std::printf ("\n%s (core API): HWND %p\n", what, static_cast<void*> (window));
    void* node = nullptr;
    check (core.nodeFromHandle (window, &node), "UiaNodeFromHandle");
    if (node == nullptr)
        return;
    std::printf ("%d element(s)\n", core.walk (node, 1));
    core.release (node);
}

// EnumChildWindows calls this for descendants at every level, not just direct children. It returns
// before main goes on, so the address of main's local Core stays valid. TRUE asks for the next
// window.
BOOL CALLBACK listChildWithCore (HWND child, LPARAM data)
{
    listWithCore (*reinterpret_cast<const Core*> (data), child, "child window");
    return TRUE;
}

// The two pointers must stand in the order in which main fills its context array: automation, then
// walker. The casts cannot notice a swap.
BOOL CALLBACK listChild (HWND child, LPARAM data)
{
    auto** context = reinterpret_cast<void**> (data);
    listWindow (static_cast<uia::Automation*> (context[0]), static_cast<uia::TreeWalker*> (context[1]), child,
                "child window");
    return TRUE;
}
} // namespace

// Exit code 2 means wrong usage, 1 that no window, automation object or walker was had. Otherwise
// it is 0, even if single calls were printed as FAILED, so the output has to be read for those.
int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: hushwell-wine-uia WIDTH HEIGHT [SECONDS]\n");
        return 2;
    }
    std::setvbuf (stdout, nullptr, _IONBF, 0); // what was learnt stays on record if a call hangs
    Search search;
    search.width = std::atoi (argv[1]);
    search.height = std::atoi (argv[2]);
    const int seconds = argc > 3 ? std::atoi (argv[3]) : 30;

    // Ten tries a second, 100 ms apart: the default of 30 allows 300. With 0 seconds, or text that
    // atoi reads as 0, the window is not looked for at all.
    for (int waited = 0; search.found == nullptr && waited < seconds * 10; ++waited)
    {
        EnumWindows (matchSize, reinterpret_cast<LPARAM> (&search));
        if (search.found == nullptr)
            Sleep (100);
    }
    if (search.found == nullptr)
    {
        std::printf ("no visible window of %dx%d\n", search.width, search.height);
        return 1;
    }

    check (CoInitializeEx (nullptr, COINIT_MULTITHREADED), "CoInitializeEx");

    // The framework's own entry points, beneath the client interfaces.
    {
        const LRESULT provider = SendMessageW (search.found, WM_GETOBJECT, 0, uia::rootObjectId);
        std::printf ("editor window WM_GETOBJECT (UiaRootObjectId) answered %lld\n", static_cast<long long> (provider));
        auto* library = LoadLibraryW (L"uiautomationcore.dll");
        // A library that did not load gives null for every name, so the one test below covers a
        // missing DLL and a missing function alike. The library is not unloaded, which keeps the
        // pointers valid.
        const auto find = [library] (const char* name)
        { return library != nullptr ? reinterpret_cast<void*> (GetProcAddress (library, name)) : nullptr; };
        Core core;
        core.nodeFromHandle = reinterpret_cast<uia::NodeFromHandle> (find ("UiaNodeFromHandle"));
        core.getPropertyValue = reinterpret_cast<uia::GetPropertyValue> (find ("UiaGetPropertyValue"));
        core.navigate = reinterpret_cast<uia::Navigate> (find ("UiaNavigate"));
        core.release = reinterpret_cast<uia::NodeRelease> (find ("UiaNodeRelease"));
        if (core.nodeFromHandle == nullptr || core.getPropertyValue == nullptr || core.navigate == nullptr
            || core.release == nullptr)
            std::printf (
                "uiautomationcore.dll lacks UiaNodeFromHandle, UiaGetPropertyValue, UiaNavigate or UiaNodeRelease\n");
        else
        {
            // First each window's own element (no navigation), then the trees below them.
            core.navigateToo = false;
            // This pass calls no UiaNavigate, so the windows' own elements are on record before a
            // navigation can hang. The callbacks read core through its address and thus see the
            // flag change between passes.
            listWithCore (core, search.found, "editor window");
            EnumChildWindows (search.found, listChildWithCore, reinterpret_cast<LPARAM> (&core));
            core.navigateToo = true;
            EnumChildWindows (search.found, listChildWithCore, reinterpret_cast<LPARAM> (&core));
            listWithCore (core, search.found, "editor window");
        }
    }
    std::fflush (stdout);

    uia::Automation* automation = nullptr;
    const HRESULT created = CoCreateInstance (uia::automationClass, nullptr, CLSCTX_INPROC_SERVER,
                                              uia::automationInterface, reinterpret_cast<void**> (&automation));
    check (created, "CoCreateInstance (CUIAutomation)");
    if (FAILED (created) || automation == nullptr)
    {
        // Not registered: ask the automation library for the class directly.
        using GetClassObject = HRESULT (__stdcall*) (REFCLSID, REFIID, void**);
        auto* library = LoadLibraryW (L"uiautomationcore.dll");
        std::printf ("LoadLibrary (uiautomationcore.dll): %s\n", library != nullptr ? "ok" : "FAILED");
        auto getClassObject = library != nullptr ? reinterpret_cast<GetClassObject> (
                                  reinterpret_cast<void*> (GetProcAddress (library, "DllGetClassObject")))
                                                 : nullptr;
        IClassFactory* factory = nullptr;
        if (getClassObject != nullptr)
            check (getClassObject (uia::automationClass, IID_IClassFactory, reinterpret_cast<void**> (&factory)),
                   "DllGetClassObject (CUIAutomation)");
        if (factory != nullptr)
        {
            // Takes the path CoCreateInstance would take, but without the registry: class factory
            // first, then the object. If any step fails, automation stays null and the program
            // ends with 1.
            check (factory->CreateInstance (nullptr, uia::automationInterface, reinterpret_cast<void**> (&automation)),
                   "IClassFactory::CreateInstance (IUIAutomation)");
            factory->Release();
        }
        if (automation == nullptr)
            return 1;
    }

    uia::TreeWalker* walker = nullptr;
    check (automation->get_RawViewWalker (&walker), "RawViewWalker");
    if (walker == nullptr)
        return 1;

    listWindow (automation, walker, search.found, "editor window");
    // listChild reads these by position, so the order is fixed. The array only lends the pointers;
    // both are released below.
    void* context[] = { automation, walker };
    EnumChildWindows (search.found, listChild, reinterpret_cast<LPARAM> (context));

    // Interface pointers have to go before CoUninitialize, which may unload the libraries their
    // code lives in.
    walker->Release();
    automation->Release();
    CoUninitialize();
    return 0;
}
