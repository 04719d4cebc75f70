#pragma once

/*
 * The PDF host's plug-in interface: the handshake, the function tables the
 * host offers by name and version, and the records the host and a signature
 * handler pass to each other. Plain C types only, so a plug-in built apart
 * from the host can include this header alone.
 *
 * Conventions
 *  - Tables are structs of function pointers. Every table starts with a
 *    ZvTableHeader; a plug-in obtains one through ZvCoreTable.importTable
 *    (name, version) and learns the version the host granted through
 *    ZvCoreTable.tableVersion.
 *  - The host grants a request when it offers the named table at the
 *    requested version or a newer one; it refuses a version above the one it
 *    offers. tableVersion answers -1 for a table the host did not grant and
 *    for every table when the host does not report versions (an older host).
 *  - Texts: `char` texts in keys and names are ASCII; "Cyrillic" texts are
 *    Windows-1251 bytes; "wide" texts are zero-terminated UTF-16.
 *  - Ownership is stated per function. "Host memory" comes from
 *    ZvCoreTable.allocate and goes back through ZvCoreTable.release.
 *  - Cos objects (ZvObj) belong to their document and stay valid until the
 *    document is closed; the caller never frees them.
 *  - All calls happen on the host's main thread unless a function says
 *    otherwise.
 */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The only handshake and interface version this host and its plug-ins speak. */
#define ZV_HANDSHAKE_VERSION 0x20000u
#define ZV_INTERFACE_VERSION 0x20000u

typedef int32_t ZvBool; /* 0 false, anything else true */
typedef int16_t ZvBool16;
typedef uint16_t ZvAtom; /* an interned ASCII text */
#define ZV_NULL_ATOM ((ZvAtom)0xFFFF)

typedef int32_t ZvFixed; /* 16.16 fixed point */
#define ZV_FIXED_ONE ((ZvFixed)0x10000)

typedef struct ZvFixedRect {
    ZvFixed left, top, right, bottom;
} ZvFixedRect;

typedef struct ZvFixedMatrix {
    ZvFixed a, b, c, d, h, v;
} ZvFixedMatrix;

typedef uintptr_t ZvWindow; /* native window id; 0 none */

typedef struct ZvExtension_* ZvExtension; /* the plug-in, as the host knows it */
typedef struct ZvText_ ZvText;            /* host text: wide characters */
typedef struct ZvDict_ ZvDict;            /* host dictionary (key-value container) */
typedef struct ZvDoc_ ZvDoc;              /* open PDF document */
typedef struct ZvObj_ ZvObj;              /* PDF (Cos) object of a document */
typedef struct ZvMenu_ ZvMenu;
typedef struct ZvMenuItem_ ZvMenuItem;
typedef struct ZvDataSource_ ZvDataSource;         /* bytes covered by a signature */
typedef struct ZvAppearanceList_ ZvAppearanceList; /* the user's signature appearances */

/* A plug-in function handed to the host. The host calls it with the
 * signature its use prescribes (ZvLifecycleProc, ZvMenuProc, handler entries). */
typedef void (*ZvProc)(void);
typedef ZvProc ZvCallback;

typedef struct ZvTableHeader {
    const char* name;
    uint32_t version; /* the version the host offers */
    uint32_t size;    /* sizeof the whole table */
} ZvTableHeader;

/* ---------------------------------------------------------------- handshake */

typedef struct ZvSetupData {
    uint32_t size;
    uint32_t interfaceVersion;      /* ZV_INTERFACE_VERSION */
    ZvExtension extension;          /* passed back wherever the host asks for an owner */
    const struct ZvCoreTable* core; /* the "Core" table */
    ZvCallback handshake;           /* out: a ZvHandshakeProc made into a callback */
} ZvSetupData;

typedef ZvBool (*ZvLifecycleProc)(void);

typedef struct ZvHandshakeData {
    uint32_t size;
    ZvAtom extensionName;    /* out */
    ZvCallback exportTables; /* out: ZvLifecycleProc */
    ZvCallback importAndRegister;
    ZvCallback init;
    ZvCallback unload;
} ZvHandshakeData;

typedef ZvBool (*ZvSetupProc)(uint32_t handshakeVersion, ZvSetupData* data);
typedef ZvBool (*ZvHandshakeProc)(uint32_t handshakeVersion, ZvHandshakeData* data);

/* The one export of a plug-in. The host calls it once after loading. */
typedef ZvBool (*ZvPlugInMainProc)(uint32_t hostHandshakeVersion, uint32_t* handshakeVersion, ZvSetupProc* setupProc,
                                   void* hostWindowData);
#define ZV_PLUGIN_MAIN_NAME "PlugInMain"

/* ------------------------------------------------------------ "Core" 0x50000 */

typedef struct ZvCoreTable {
    ZvTableHeader header;
    /* null when not granted */
    const void* (*importTable)(const char* name, uint32_t version);
    /* the granted version of a table, -1 when not granted or not reported */
    int32_t (*tableVersion)(const void* table);
    ZvAtom (*atomFromText)(const char* text); /* ZV_NULL_ATOM for null */
    const char* (*textOfAtom)(ZvAtom atom);   /* host-owned; null for an unknown atom */
    ZvCallback (*createCallback)(ZvExtension owner, ZvProc proc);
    void (*destroyCallback)(ZvCallback callback);
    void* (*allocate)(size_t size); /* host memory; null when out of memory */
    void (*release)(void* memory);
} ZvCoreTable;

/* ------------------------------------------------------ "AcroSupport" 0x80000 */

typedef struct ZvExtendedVersion {
    uint32_t kind;   /* in: 4 */
    uint32_t major;  /* out */
    uint32_t minor;  /* out */
    uint32_t number; /* out: extended version number; its first two decimal digits are the release track */
    uint32_t reserved;
} ZvExtendedVersion;

typedef struct ZvSupportTable {
    ZvTableHeader header;
    void (*appVersion)(int16_t* major, int16_t* minor);
    /* "Product" and other configuration values; host-owned, null when unknown */
    const char* (*configValue)(const char* name);
    ZvBool (*extendedVersion)(ZvExtendedVersion* record);
    /* Host texts. A text put into a dictionary or returned to the host
     * belongs to the host afterwards. */
    ZvText* (*textFromWide)(const char16_t* text);
    ZvText* (*textFromCyrillic)(const char* text);
    const char16_t* (*textWide)(const ZvText* text); /* borrowed; valid while the text lives */
    char* (*textToCyrillic)(const ZvText* text);     /* host memory; '?' for what 1251 lacks */
    ZvText* (*textCopy)(const ZvText* text);
    void (*textDestroy)(ZvText* text);
} ZvSupportTable;

/* -------------------------------------------------------- "AcroView" 0x60000 */

#define ZV_MENU_APPEND 9999

typedef void (*ZvMenuProc)(void* data);

typedef struct ZvViewTable {
    ZvTableHeader header;
    ZvDoc* (*activeDocument)(void); /* null when no document is open */
    ZvMenu* (*menuBar)(void);
    ZvMenu* (*acquireMenu)(ZvMenu* bar, const char* name); /* null when missing */
    void (*releaseMenu)(ZvMenu* menu);
    /* the item belongs to the menu it is added to */
    ZvMenuItem* (*newMenuItem)(const char* title, const char* name, ZvExtension owner);
    void (*setExecuteProc)(ZvMenuItem* item, ZvCallback proc, void* data); /* proc: ZvMenuProc */
    void (*addMenuItem)(ZvMenu* menu, ZvMenuItem* item, int32_t position);
    /* modal alert; answers the button pressed (1) */
    int32_t (*alert)(const char16_t* title, const char16_t* text, int32_t iconKind);
} ZvViewTable;

/* ------------------------------------------------------------- "Win" 0x50000 */

typedef struct ZvWinTable {
    ZvTableHeader header;
    ZvWindow (*modalParent)(ZvDoc* document); /* 0 when none */
    /* Runs the host's pending events and returns. A plug-in whose main-thread
     * call waits for its own worker thread calls it while it waits, so the
     * host stays responsive. Later entries: check header.size. */
    void (*processEvents)(void);
    void (*setWaitCursor)(ZvBool shown);
} ZvWinTable;

/* ------------------------------------------------------------- "Cos" 0x60000 */

typedef enum ZvCosType {
    ZV_COS_NULL = 0,
    ZV_COS_INTEGER = 1,
    ZV_COS_REAL = 2,
    ZV_COS_BOOLEAN = 3,
    ZV_COS_NAME = 4,
    ZV_COS_STRING = 5,
    ZV_COS_ARRAY = 6,
    ZV_COS_DICT = 7,
    ZV_COS_STREAM = 8
} ZvCosType;

typedef struct ZvCosTable {
    ZvTableHeader header;
    int32_t (*type)(const ZvObj* object); /* ZvCosType; ZV_COS_NULL for null */
    ZvObj* (*newNull)(ZvDoc* document);
    ZvObj* (*newInteger)(ZvDoc* document, int32_t value);
    ZvObj* (*newFixed)(ZvDoc* document, ZvFixed value);
    ZvObj* (*newReal)(ZvDoc* document, double value);
    ZvObj* (*newBoolean)(ZvDoc* document, ZvBool value);
    ZvObj* (*newName)(ZvDoc* document, const char* name); /* without the slash */
    ZvObj* (*newString)(ZvDoc* document, const void* bytes, size_t length);
    ZvObj* (*newArray)(ZvDoc* document);
    ZvObj* (*newDict)(ZvDoc* document);
    /* an indirect stream holding a copy of data; dict (may be null) is copied
     * into the stream's dictionary, /Length is the host's */
    ZvObj* (*newStream)(ZvDoc* document, const void* data, size_t length, ZvObj* dict);
    /* dictionaries and stream dictionaries: a missing key answers a null object */
    ZvObj* (*dictGet)(ZvObj* dict, const char* key);
    ZvBool (*dictKnown)(ZvObj* dict, const char* key);
    ZvBool (*dictPut)(ZvObj* dict, const char* key, ZvObj* value);
    ZvBool (*dictRemove)(ZvObj* dict, const char* key);
    int32_t (*arrayLength)(ZvObj* array);
    ZvObj* (*arrayGet)(ZvObj* array, int32_t index); /* null object out of range */
    /* index at or past the end extends the array with nulls */
    ZvBool (*arrayPut)(ZvObj* array, int32_t index, ZvObj* value);
    int32_t (*integerValue)(ZvObj* object); /* numbers truncate; 0 otherwise */
    double (*realValue)(ZvObj* object);     /* 0 for non-numbers */
    ZvBool (*booleanValue)(ZvObj* object);
    const char* (*nameValue)(ZvObj* object);                   /* borrowed; null for non-names */
    const void* (*stringValue)(ZvObj* object, size_t* length); /* borrowed */
    ZvObj* (*streamDict)(ZvObj* stream);
    /* decoded content from offset; answers the bytes copied, 0 at the end or on failure */
    size_t (*streamRead)(ZvObj* stream, size_t offset, void* buffer, size_t capacity);
    /* a new direct object equal to object (arrays and dictionaries one level deep);
     * for a stream, a new indirect stream with the same decoded data and a copied dictionary */
    ZvObj* (*copyObject)(ZvObj* object);
    ZvBool (*isIndirect)(ZvObj* object);
    ZvFixed (*fixedFromFloat)(float value);
    float (*floatFromFixed)(ZvFixed value);
} ZvCosTable;

/* --------------------------------------------------------- "PDModel" 0x60000 */

typedef struct ZvModelTable {
    ZvTableHeader header;
    int32_t (*pageCount)(ZvDoc* document);
    ZvObj* (*page)(ZvDoc* document, int32_t index); /* from 0; null out of range */
    /* the widget annotation an object is, or null */
    ZvObj* (*widgetFromObject)(ZvObj* object);
    ZvBool (*annotRect)(ZvObj* annotation, ZvFixedRect* rect); /* normalised: top >= bottom */
} ZvModelTable;

/* ----------------------------------------------------------- "ASExtra" 0x60000
 * Host dictionaries: typed values under ASCII keys. Numeric getters accept
 * both integers and numbers (numbers truncate toward zero). Getters answer
 * false for a missing key or a value of another kind and leave *out alone. */

typedef struct ZvDictTable {
    ZvTableHeader header;
    ZvDict* (*create)(void);
    ZvDict* (*copy)(const ZvDict* dict); /* deep copy */
    void (*destroy)(ZvDict* dict);
    int32_t (*count)(const ZvDict* dict);
    ZvBool (*known)(const ZvDict* dict, const char* key);
    void (*remove)(ZvDict* dict, const char* key);
    ZvBool (*getText)(const ZvDict* dict, const char* key, const ZvText** out); /* borrowed */
    void (*putText)(ZvDict* dict, const char* key, ZvText* text);               /* takes the text */
    ZvBool (*getString)(const ZvDict* dict, const char* key, const char** out); /* 8-bit, borrowed */
    void (*putString)(ZvDict* dict, const char* key, const char* text);         /* copies */
    ZvBool (*getInt)(const ZvDict* dict, const char* key, int32_t* out);
    void (*putInt)(ZvDict* dict, const char* key, int32_t value);
    ZvBool (*getNumber)(const ZvDict* dict, const char* key, double* out);
    void (*putNumber)(ZvDict* dict, const char* key, double value);
    ZvBool (*getBool)(const ZvDict* dict, const char* key, ZvBool* out);
    void (*putBool)(ZvDict* dict, const char* key, ZvBool value);
    ZvBool (*getBinary)(const ZvDict* dict, const char* key, const void** data, uint32_t* length); /* borrowed */
    void (*putBinary)(ZvDict* dict, const char* key, void* hostMemory, uint32_t length); /* takes the memory */
    ZvBool (*getDict)(const ZvDict* dict, const char* key, ZvDict** out);                /* borrowed */
    void (*putDict)(ZvDict* dict, const char* key, ZvDict* value);                       /* takes the dictionary */
} ZvDictTable;

/* ---------------------------------------------------------- "PubSecHFT" 1 */

typedef struct ZvHandlerRecord ZvHandlerRecord;

typedef struct ZvPubSecTable {
    ZvTableHeader header;
    /* the record must stay valid until it is unregistered */
    ZvBool (*registerHandler)(ZvExtension owner, ZvHandlerRecord* record);
    ZvBool (*unregisterHandler)(ZvHandlerRecord* record);
    /* copies the next chunk of at most capacity bytes into buffer; false at
     * the end (then *length is 0). Chunks come in document order. */
    ZvBool (*nextChunk)(ZvDataSource* source, uint8_t* buffer, uint32_t capacity, uint32_t* length);
    ZvAppearanceList* (*openAppearances)(void);
    int32_t (*appearanceCount)(ZvAppearanceList* list);
    ZvText* (*appearanceName)(ZvAppearanceList* list, int32_t index); /* new text for the caller; null out of range */
    void (*closeAppearances)(ZvAppearanceList* list);
} ZvPubSecTable;

/* ---------------------------------------------------------- "DigSigHFT" 1 */

typedef struct ZvColors {
    int32_t hasBorderColor, hasBackgroundColor;
    float border[3]; /* RGB 0..1 */
    float background[3];
} ZvColors;

typedef struct ZvBorder {
    float width;
    int32_t style; /* 0 solid */
} ZvBorder;

/* One entry of a layout chain: a text set in its box, or a stream whose
 * data are content operators drawn in its box (origin at the box's
 * lower-left corner). */
typedef struct ZvLayoutEntry {
    ZvFixedRect box;  /* in the form's space */
    ZvText* text;     /* text entry; borrowed */
    ZvFixed fontSize; /* 0: the largest size that fits */
    ZvObj* stream;    /* stream entry */
    const struct ZvLayoutEntry* next;
    float opacity; /* 1.0 */
} ZvLayoutEntry;

#define ZV_LAYOUT_AUTOSIZE 0x10u
#define ZV_LAYOUT_WRAP 0x20u

typedef struct ZvLayoutRequest {
    ZvAtom font;            /* font name; "Helvetica" when null */
    ZvAtom fallbackFont;    /* ZV_NULL_ATOM: the host's choice */
    float scalePercent;     /* 100.0 */
    float xFactor, yFactor; /* 1.0 */
    uint32_t flags;         /* 48: ZV_LAYOUT_AUTOSIZE | ZV_LAYOUT_WRAP */
    ZvColors colors;
    uint8_t reserved[52]; /* zero; the record is 104 bytes */
} ZvLayoutRequest;

typedef struct ZvLayeredRequest {
    uint32_t size;
    ZvDoc* document;
    ZvObj* existing;           /* null */
    ZvFixedMatrix matrices[3]; /* identity */
    ZvObj* content;            /* the Form XObject the layout made */
    ZvColors colors;
    ZvBorder border;
    ZvFixed width, height; /* the field's size */
    int32_t rotation;      /* 0, 90, 180, 270: clockwise turn of the content */
    int32_t flags[3];      /* 1 */
} ZvLayeredRequest;

typedef struct ZvDigSigTable {
    ZvTableHeader header;
    /* lays the chain out into a new Form XObject of the box */
    ZvObj* (*layoutEntries)(ZvDoc* document, const ZvLayoutRequest* request, uint32_t requestSize,
                            const ZvLayoutEntry* first, const ZvFixedRect* box);
    /* wraps content into the layered signature appearance (a Form XObject) */
    ZvObj* (*wrapLayered)(const ZvLayeredRequest* request);
} ZvDigSigTable;

/* ------------------------------------------------------------ "Forms" 0x10002 */

typedef struct ZvFormsTable {
    ZvTableHeader header;
    ZvBool (*widgetBorder)(ZvObj* widget, ZvBorder* border);
    ZvBool (*widgetColors)(ZvObj* widget, ZvColors* colors);
    /* Runs one statement `Name(.Name)* = "literal";` (Windows-1251 text) in
     * the form-script context; document may be null. False when rejected. */
    ZvBool (*runScript)(ZvDoc* document, const char* line);
} ZvFormsTable;

/* ------------------------------------------------------- "SandboxHFT" 0x10000 */

#define ZV_CHANNEL_CAPACITY 240

typedef struct ZvSandboxTable {
    ZvTableHeader header;
    /* selector 1: whether a broker can be started for this plug-in */
    ZvBool16 (*canStartBroker)(void);
    /* selector 2: starts the broker named by fileName (a bare file name) with
     * " --ipc=<channel> --proc=<host pid>", writes the zero-terminated channel
     * into channel (ZV_CHANNEL_CAPACITY wide characters) and answers a pidfd
     * of the broker process that the caller owns and closes; -1 on failure. */
    int32_t (*startBroker)(const char16_t* fileName, char16_t* channel);
} ZvSandboxTable;

/* Tables the host grants whose functions no plug-in of ours calls carry only
 * their header: "PDFEditWrite", "PDFEditRead", "PDSysFont", "PagePDEContent",
 * "PDSWrite", "PDSRead" and "PDMetadata". */
typedef struct ZvEmptyTable {
    ZvTableHeader header;
} ZvEmptyTable;

/* -------------------------------------------------------- the handler record */

/* Host operation codes passed to BeginOperation, EndOperation and
 * IsOperationReady. */
enum {
    ZV_OP_SIGN = 1,     /* sign a field (certifying or not) */
    ZV_OP_VALIDATE = 4, /* validate a signature */
    ZV_OP_LIST_CERTIFICATES = 7,
    ZV_OP_SCRIPT = 13 /* the operation runs for a host-side script */
};

/* What the host passes to GetSigProperties. */
typedef struct ZvSigPropertiesRequest {
    uint32_t size;
    ZvDict* parameters;      /* script parameters; never null, may be empty */
    int32_t dialogMode;      /* out */
    int32_t hostDialogShown; /* out */
    ZvDict* certificates;    /* receives the signer's chain as binaries "0", "1", ... */
    ZvDoc* document;
    ZvObj* widget;      /* the signature field's widget annotation */
    ZvDict* appearance; /* receives "type" (8-bit string) naming the appearance */
} ZvSigPropertiesRequest;

/* What the host passes to GetSigValue. */
typedef struct ZvSigValueRequest {
    uint32_t size;
    ZvBool16 compute;   /* 0: only report the bytes to reserve */
    ZvDataSource* data; /* the signed bytes; null with compute 0 */
    void* value;        /* out: host memory with the DER signature */
    uint32_t length;    /* out: bytes to reserve, or the length of value */
} ZvSigValueRequest;

/* What the host passes to ValidateSignature. */
typedef struct ZvValidateRequest {
    uint32_t size;
    const uint8_t* signature; /* the DER message, without padding */
    uint32_t signatureLength;
    ZvDict* certificates; /* "0": the signer's certificate from the message */
    ZvDict* result;       /* receives the verification result */
    ZvDict* properties;   /* receives the time-stamp keys */
    ZvDataSource* data;   /* the signed bytes */
} ZvValidateRequest;

typedef struct ZvValidationDialogRequest {
    uint32_t size;
    ZvDoc* document;
    ZvDict* result;
    ZvBool16 showProperties; /* out */
} ZvValidationDialogRequest;

typedef struct ZvPropertiesDialogRequest {
    uint32_t size;
    ZvDoc* document;
    ZvDict* certificates;
    ZvDict* result;
    ZvDict* properties;
    ZvDict* signatureInfo; /* "M", "Location", "ContactInfo", "Reason" as 8-bit strings */
    int32_t answer;        /* out */
} ZvPropertiesDialogRequest;

typedef struct ZvAppearanceRequest {
    uint32_t size;
    ZvDoc* document;
    ZvObj* widget;
    ZvObj* page;
} ZvAppearanceRequest;

/* The record a handler registers. Entry numbers are slot positions; the
 * first slot holds ZV_HANDLER_RECORD_SIZE, the layout marker the host
 * checks. Empty slots stay null. */
#define ZV_HANDLER_RECORD_SIZE 148u

struct ZvHandlerRecord {
    uintptr_t size;                                                                    /* 0 */
    void* reserved1[3];                                                                /* 1-3 */
    void* engine;                                                                      /* 4 */
    void* (*NewEngine)(void);                                                          /* 5 */
    void (*DestroyEngine)(void* engine);                                               /* 6 */
    ZvBool16 (*GetBoolProperty)(void* engine, const char* key, ZvBool16 defaultValue); /* 7 */
    ZvAtom (*GetAtomProperty)(void* engine, const char* key);                          /* 8 */
    int32_t (*GetInt32Property)(void* engine, const char* key, int32_t defaultValue);  /* 9 */
    ZvText* (*GetTextProperty)(void* engine, const char* key, int32_t index);          /* 10: the host takes the text */
    int32_t (*BeginOperation)(void* engine, ZvDoc* document, int32_t operation, const ZvText* text, ZvDict* parameters,
                              ZvBool16 withUI);                                                        /* 11 */
    int32_t (*EndOperation)(void* engine, int32_t operation);                                          /* 12 */
    int32_t (*IsOperationReady)(void* engine, int32_t operation);                                      /* 13 */
    int32_t (*PerformOperation)(void* engine, int32_t operation, ZvDict* parameters, ZvBool16 withUI); /* 14 */
    int32_t (*GetSigProperties)(void* engine, ZvSigPropertiesRequest* request);                        /* 15 */
    int32_t (*Authenticate)(void* engine, ZvDoc* document, const ZvText* text, ZvBool16 withUI);       /* 16 */
    int32_t (*GetSigValue)(void* engine, ZvSigValueRequest* request);                                  /* 17 */
    void* reserved18;                                                                                  /* 18 */
    int32_t (*ValidateSignature)(void* engine, ZvValidateRequest* request);                            /* 19 */
    int32_t (*ShowValidationDialog)(void* engine, ZvValidationDialogRequest* request);                 /* 20 */
    int32_t (*ShowPropertiesDialog)(void* engine, ZvPropertiesDialogRequest* request);                 /* 21 */
    ZvText* (*GetValidationText)(ZvDict* result, int32_t kind); /* 22: the host takes the text */
    void* reserved23[2];                                        /* 23-24 */
    int32_t (*CreateAppearance)(void* engine, ZvObj** appearance, ZvAppearanceRequest* request); /* 25 */
    void* reserved26;                                                                            /* 26 */
    int32_t (*AnswerFlag)(void* engine, void* any, int32_t flag);                                /* 27 */
    int32_t (*AnswerTriple)(void* engine, int32_t a, void* any, int32_t b, int32_t c);           /* 28 */
    int32_t (*AnswerSecond)(void* engine, int32_t a);                                            /* 29 */
    void* reserved30[7];                                                                         /* 30-36 */
};

#ifdef __cplusplus
}
#endif
