/* The binary interface of libTavo.so as a host sees it: four C exports, and
 * behind GetRoutineDescriptor a fixed table of routines, one per selector.
 * A host loads the module, opens it with PlugInOpen(TAVO_OPEN_CODE), fetches
 * the routines it needs and closes it with PlugInClose once per open. Plain C
 * so that any host can use it; libTavo.so exports nothing else.
 *
 * Conventions: results are error codes (0 success); texts come back
 * zero-terminated into the caller's buffer (cut to fit) and the routine gives
 * the full length without the zero; byte documents (page tables, settings
 * chunks) come back without a terminating zero, their full length given.
 * Pointers handed out (type names) stay valid until the last PlugInClose. */
#ifndef QUADREL_PLUGIN_MODULE_ABI_H
#define QUADREL_PLUGIN_MODULE_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TAVO_OPEN_CODE 0x49

typedef int32_t TavoError;
typedef struct TavoInstance TavoInstance; /* opaque */
typedef struct TavoEditor TavoEditor;     /* opaque */
typedef void (*TavoRoutine)(void);

/* ---- The module's exports ---- */

/* The process group: the first PlugInOpen creates it (through the plug-in's
 * group factory). Gives 0 while the group exists, 0xE4A5 when it could not
 * be created or the module is not open. */
typedef TavoError (*TavoNewPlugInFn)(void);
/* The routine for a selector, or 0xDCD1 (and a null routine) for one the
 * module does not know. */
typedef TavoError (*TavoGetRoutineDescriptorFn)(int32_t selector, TavoRoutine* routine);
/* Only TAVO_OPEN_CODE opens (-1 otherwise, nothing counted). Opens are
 * counted; the first opens the resource file (the module's path + ".rsr")
 * and creates the group, and its result is every later open's result. */
typedef TavoError (*TavoPlugInOpenFn)(int32_t code);
/* Counts an open down; the last destroys the remaining instances, the group
 * and closes the resources. */
typedef void (*TavoPlugInCloseFn)(void);

#ifdef TAVO_MODULE_EXPORTS
TavoError NewPlugIn(void);
TavoError GetRoutineDescriptor(int32_t selector, TavoRoutine* routine);
TavoError PlugInOpen(int32_t code);
void PlugInClose(void);
#endif

/* ---- The routines, by selector ---- */

enum TavoSelector {
    /* int32_t (char* buffer, int32_t size, int32_t* opened): the resource
     * file's path (length returned); *opened is 1 when it could be opened. */
    TAVO_SEL_RESOURCE_PATH = 1,
    /* void (TavoMessageFn handler, void* context): where the plug-in's
     * message boxes go (null: the standard error). */
    TAVO_SEL_SET_MESSAGE_HANDLER = 2,
    /* int32_t (void): registers the plug-in types on first use (this may
     * wait for Orvalink) and gives their number; 0 without a group. */
    TAVO_SEL_TYPE_COUNT = 10,
    /* TavoError (int32_t index, TavoTypeInfo* info): type 0 to count - 1. */
    TAVO_SEL_TYPE_INFO = 11,
    /* int32_t (uint32_t typeId): the page-table document's length. */
    TAVO_SEL_PAGE_TABLE_LENGTH = 12,
    /* int32_t (uint32_t typeId, char* buffer, int32_t size): the page-table
     * document for a type (length returned). */
    TAVO_SEL_PAGE_TABLE = 13,
    /* TavoError (uint32_t typeId, TavoInstance** instance): a new instance,
     * or the refusal (-7025 for a channel taken, -7026 for no such type). */
    TAVO_SEL_CREATE_INSTANCE = 20,
    /* void (TavoInstance*) */
    TAVO_SEL_DESTROY_INSTANCE = 21,
    /* int32_t (TavoInstance*): control indices run from 1 to this. */
    TAVO_SEL_CONTROL_COUNT = 30,
    /* TavoError (TavoInstance*, int32_t index, TavoControlInfo* info) */
    TAVO_SEL_CONTROL_INFO = 31,
    /* int32_t (TavoInstance*, int32_t index): the control's value. */
    TAVO_SEL_CONTROL_VALUE = 32,
    /* void (TavoInstance*, int32_t index, int32_t value): the host sets it. */
    TAVO_SEL_SET_CONTROL = 33,
    /* int32_t (TavoInstance*, int32_t index, int32_t value, int32_t width,
     * char* buffer, int32_t size): the display text of a value. */
    TAVO_SEL_CONTROL_TEXT = 34,
    /* TavoError (TavoInstance*, int32_t index, const char* text, int32_t*
     * value): the value a typed text stands for; -1 when it means none. */
    TAVO_SEL_TEXT_TO_VALUE = 35,
    /* int32_t (TavoInstance*, int32_t index, int32_t width, char* buffer,
     * int32_t size): the control's longest name of at most width characters. */
    TAVO_SEL_CONTROL_NAME = 36,
    /* int32_t (TavoInstance*, uint32_t* chunkId, uint8_t* buffer, int32_t
     * size): the settings chunk (length returned). */
    TAVO_SEL_SAVE_SETTINGS = 40,
    /* TavoError (TavoInstance*, uint32_t chunkId, const uint8_t* data,
     * int32_t length): restores settings. */
    TAVO_SEL_RESTORE_SETTINGS = 41,
    /* void (TavoInstance*): the instance's idle work. */
    TAVO_SEL_IDLE = 50,
    /* TavoError (TavoInstance*, TavoMeterReading* reading): asks the
     * instance for its meter and gives the reading. */
    TAVO_SEL_UPDATE_METER = 51,
    /* TavoError (TavoInstance*, TavoIndicators* indicators) */
    TAVO_SEL_INDICATORS = 52,
    /* TavoError (TavoInstance*, TavoAudioChannel* inputs, int32_t inputCount,
     * TavoAudioChannel* outputs, int32_t outputCount): the instance processes
     * one block. The host fills each input's samples and count and gives each
     * output room for capacity samples; the instance leaves the counts it
     * used and produced in the channels. -1 for a bad handle or channel. */
    TAVO_SEL_RENDER = 60,

    /* The editor (one per instance), drawn into the caller's pixels; all its
     * routines on the thread that runs the instance's idle. */
    /* TavoError (TavoInstance*, TavoEditor** editor, int32_t* width,
     * int32_t* height): opens the instance's editor, or gives the open one;
     * -1 when the plug-in has none. */
    TAVO_SEL_EDITOR_OPEN = 70,
    /* void (TavoEditor*): closes it (destroying the instance closes it too). */
    TAVO_SEL_EDITOR_CLOSE = 71,
    /* int32_t (TavoEditor*, uint32_t* pixels, int32_t width, int32_t height):
     * brings the picture up to date and copies it (0xFFRRGGBB, rows top
     * down, width x height must be the editor's size); 1 when something was
     * drawn since the last call, 0 when not, -1 for a bad handle or size. */
    TAVO_SEL_EDITOR_RENDER = 72,
    /* void (TavoEditor*, int32_t event, int32_t x, int32_t y, int32_t
     * modifiers): TavoMouseEvent at (x, y), TAVO_MOD_... bits. */
    TAVO_SEL_EDITOR_MOUSE = 73,
    /* int32_t (TavoEditor*, uint32_t key): a key for the open text field or
     * popup (printable ASCII, 8 backspace, 13 return, 27 escape); 1 taken. */
    TAVO_SEL_EDITOR_KEY = 74,
    /* int32_t (TavoEditor*, char* buffer, int32_t size): the open popup's
     * items, line-feed separated (length returned); -1 when none is open. */
    TAVO_SEL_EDITOR_POPUP = 75,
    /* void (TavoEditor*, int32_t item): chooses item 1 to n of the open
     * popup; any other number closes it without a choice. */
    TAVO_SEL_EDITOR_CHOOSE = 76,
    /* TavoError (TavoEditor*, const char* text): commits the text into the
     * open text field; -1 when none is open. */
    TAVO_SEL_EDITOR_TEXT = 77
};

enum TavoMouseEvent { TAVO_MOUSE_DOWN = 0, TAVO_MOUSE_MOVE = 1, TAVO_MOUSE_UP = 2 };
enum TavoModifier { TAVO_MOD_ALT = 1, TAVO_MOD_CONTROL = 2 };

typedef void (*TavoMessageFn)(void* context, const char* caption, const char* text);

enum TavoForm { TAVO_FORM_OFFLINE = 0, TAVO_FORM_REALTIME = 1 };
enum TavoControlKind { TAVO_CONTROL_ON_OFF = 0, TAVO_CONTROL_DISCRETE = 1, TAVO_CONTROL_CONTINUOUS = 2 };

typedef struct TavoTypeInfo {
    uint32_t id;
    uint32_t productId;
    int32_t inputFormat;
    int32_t outputFormat;
    int32_t form;       /* TavoForm */
    const char* names;  /* line-feed separated, longest first */
} TavoTypeInfo;

typedef struct TavoControlInfo {
    uint32_t id;
    int32_t kind; /* TavoControlKind */
    int32_t defaultValue;
    int32_t steps;
    int32_t style;
    int32_t automatable;
} TavoControlInfo;

typedef struct TavoMeterReading {
    int32_t level; /* 0 silent to 2147483647 full */
    int32_t clip;  /* 0 or 1 */
} TavoMeterReading;

/* One channel of an audio block: room for capacity samples (floats, full
 * scale -1 to 1), of which count are valid. */
typedef struct TavoAudioChannel {
    float* samples;
    int32_t capacity;
    int32_t count;
} TavoAudioChannel;

typedef struct TavoIndicators {
    int32_t meterLevel;
    int32_t clipState;          /* 0 dark, 1 held, 2 lit */
    int32_t sessionSaver;       /* 0 or 1 */
    int32_t statePulled;        /* the unit state was pulled at least once */
    int32_t globalChannel;      /* 0-127 */
} TavoIndicators;

#ifdef __cplusplus
}
#endif

#endif /* QUADREL_PLUGIN_MODULE_ABI_H */
