// KovaWebApi.h: the part of the web libraries' C interface the host calls (WPE WebKit 1.1,
// libwpe 1.0, its FDO backend, the Wayland server's shared-memory buffers, libsoup 3's
// headers), declared here from their documentation, so building the engine reads none of
// their headers: the host opens the libraries itself when the first web view is made
// (KovaWebLibrary). GLib's and GIO's types come from their own headers, which the desktop
// notifications build against anyway.
#pragma once
#include <gio/gio.h>
#include <cstdint>

// Objects the host only passes back to the libraries.
struct wl_resource;
// These stay incomplete types: the compiler refuses to copy one or take its size, so nothing here
// depends on how the libraries lay them out.
struct wl_shm_buffer;
struct wpe_view_backend;
// Wraps one exported frame. The wl_shm_buffer got from it is a view into it, to be read before the
// wrapper is released to the backend.
struct wpe_fdo_shm_exported_buffer;
// Owns the wpe_view_backend got from it, so it has to outlive the web view's use of that backend.
struct wpe_view_backend_exportable_fdo;
struct wpe_view_backend_exportable_fdo_dmabuf_resource;
// To the compiler these are unrelated types, although several are GObjects in the library: mixing
// up a view and a decision fails to build, while passing one to a GObject function takes a cast.
typedef struct _JSCValue JSCValue;
typedef struct _WebKitBackForwardList WebKitBackForwardList;
typedef struct _WebKitBackForwardListItem WebKitBackForwardListItem;
typedef struct _SoupMessageHeaders SoupMessageHeaders;
// Counted by its own unref function, not by g_object_unref. The JSCValue got from it belongs to
// it, so the value is read before the result is released.
typedef struct _WebKitJavascriptResult WebKitJavascriptResult;
// A plain boxed value with its own free function. The context takes its settings as a property set
// at construction, so changing them later does not reach a context already made.
typedef struct _WebKitMemoryPressureSettings WebKitMemoryPressureSettings;
typedef struct _WebKitNavigationAction WebKitNavigationAction;
// A subclass of WebKitPolicyDecision in the library, which the compiler cannot see here: a cast
// leads from one to the other, and holds for navigation and new-window decisions but not for
// response ones.
typedef struct _WebKitNavigationPolicyDecision WebKitNavigationPolicyDecision;
typedef struct _WebKitPolicyDecision WebKitPolicyDecision;
// Belongs to its context. It holds what a scheme may do: pages of other, non-local schemes cannot
// link to one registered as local, and one registered as secure raises no mixed-content warning
// inside an HTTPS page.
typedef struct _WebKitSecurityManager WebKitSecurityManager;
typedef struct _WebKitSettings WebKitSettings;
typedef struct _WebKitURIRequest WebKitURIRequest;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
// Reference counted: the content manager takes its own reference when the script is added, so the
// maker still releases the one it got from webkit_user_script_new.
typedef struct _WebKitUserScript WebKitUserScript;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;
typedef struct _WebKitURISchemeResponse WebKitURISchemeResponse;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebsiteDataManager WebKitWebsiteDataManager;
typedef struct _WebKitWebView WebKitWebView;
// Ties a wpe_view_backend to the function that frees what lies behind it. The web view made from
// it takes it over and calls that function when it is done, so the host does not free it a second
// time.
typedef struct _WebKitWebViewBackend WebKitWebViewBackend;

// WebKit's enumerations, with the library's values.
enum WebKitPolicyDecisionType {
	WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION = 0,
	// A page wants another window, as with a link whose target is _blank. The decision is of the
	// same class as a navigation's, so its request is read the same way.
	WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION = 1,
	// Asked once the response's headers are in. Its class is not WebKitNavigationPolicyDecision,
	// so the navigation functions must not be called on it.
	WEBKIT_POLICY_DECISION_TYPE_RESPONSE = 2,
};
enum WebKitLoadEvent {
	// A load goes from STARTED through any redirects to COMMITTED and FINISHED. One that fails
	// earlier skips COMMITTED, and its load-failed signal comes before FINISHED.
	WEBKIT_LOAD_STARTED = 0,
	WEBKIT_LOAD_REDIRECTED = 1,
	// The page's content begins to arrive and replaces the old page; until here the load may still
	// fail with the old page in place.
	WEBKIT_LOAD_COMMITTED = 2,
	// Reached by failed loads too, so this value alone does not prove success.
	WEBKIT_LOAD_FINISHED = 3,
};
enum WebKitNavigationType {
	WEBKIT_NAVIGATION_TYPE_LINK_CLICKED = 0,
	WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED = 1,
	WEBKIT_NAVIGATION_TYPE_BACK_FORWARD = 2,
	WEBKIT_NAVIGATION_TYPE_RELOAD = 3,
	// A form sent again, as when going back to or reloading a page that came from a POST.
	WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED = 4,
	WEBKIT_NAVIGATION_TYPE_OTHER = 5,
};
enum WebKitUserContentInjectedFrames {
	// Includes the page's iframes, so a script injected this way runs once in each frame's
	// document rather than once for the page.
	WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES = 0,
	WEBKIT_USER_CONTENT_INJECT_TOP_FRAME = 1,
};
enum WebKitUserScriptInjectionTime {
	// Runs once the document's root element exists and before the rest is parsed, so it comes
	// ahead of the page's own scripts but finds no body yet.
	WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START = 0,
	// Runs when the document is parsed; images and other subresources may still be loading.
	WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END = 1,
};
enum WebKitWebProcessTerminationReason {
	// Also the reason given when a signal from KovaPageWatch ends the process: the library sees
	// just that it went, and TakeEnded tells that case from a real crash.
	WEBKIT_WEB_PROCESS_CRASHED = 0,
	// Comes from WebKit's own check, set through WebKitMemoryPressureSettings.
	WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT = 1,
	// The answer to webkit_web_view_terminate_web_process.
	WEBKIT_WEB_PROCESS_TERMINATED_BY_API = 2,
};
/// Codes of the errors in the domain "WebKitPolicyError".
enum WebKitPolicyError {
	// A code means something together with its domain alone: another domain may use 102 for an
	// unrelated error, so both have to be compared.
	WEBKIT_POLICY_ERROR_FAILED = 199,
	WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE = 100,
	WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI = 101,
	// What a load reports when its policy decision is ignored or its response turns into a
	// download: it was stopped by a choice, not by the network or the server.
	WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE = 102,
	WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT = 103,
};
/// libsoup's kinds of header lists.
enum SoupMessageHeadersType {
	SOUP_MESSAGE_HEADERS_REQUEST = 0,
	// The kind that fits webkit_uri_scheme_response_set_http_headers, where the list describes an
	// answer.
	SOUP_MESSAGE_HEADERS_RESPONSE = 1,
	SOUP_MESSAGE_HEADERS_MULTIPART = 2,
};
// WebKit's colour, by value: its components from 0 to 1.
struct WebKitColor {
	// Passed by address to the background colour functions, so the order and the double type have
	// to match the library's. A byte value of 51 becomes 51 / 255 = 0.2; an alpha of 0 leaves the
	// background clear.
	gdouble red, green, blue, alpha;
};
// The request need not be answered before this returns: with a reference held it can be finished
// later, once, through one of the finish functions. Left unanswered, its load stays pending.
typedef void (*WebKitURISchemeRequestCallback)(WebKitURISchemeRequest* request, gpointer data);

// libwpe's input events and states; the structures are passed by address, laid out as the
// library lays them out.
enum wpe_input_pointer_event_type {
	// Marks no event; a real one is a motion or a button.
	wpe_input_pointer_event_type_null = 0,
	wpe_input_pointer_event_type_motion = 1,
	wpe_input_pointer_event_type_button = 2,
};
enum wpe_input_axis_event_type {
	wpe_input_axis_event_type_null = 0,
	wpe_input_axis_event_type_motion = 1,
};
enum wpe_input_modifier : uint32_t {
	// Flags to be combined: control with shift is 1 + 2 = 3. The fixed uint32_t type makes a
	// combination a uint32_t, which fits the events' modifiers without a cast.
	wpe_input_keyboard_modifier_control = 1u << 0,
	wpe_input_keyboard_modifier_shift = 1u << 1,
	wpe_input_keyboard_modifier_alt = 1u << 2,
	wpe_input_keyboard_modifier_meta = 1u << 3,
	// Held buttons start at bit 20, clear of the keys' bits, so both share one field: shift with
	// button 1 held is 0x100002.
	wpe_input_pointer_modifier_button1 = 1u << 20,
	wpe_input_pointer_modifier_button2 = 1u << 21,
	wpe_input_pointer_modifier_button3 = 1u << 22,
};
enum wpe_view_activity_state : uint32_t {
	// Flags as well: all three together are 7. wpe_view_backend_add_activity_state adds to those
	// already set and clears none, so leaving a state out of a call does not end it.
	wpe_view_activity_state_visible = 1u << 0,
	wpe_view_activity_state_focused = 1u << 1,
	wpe_view_activity_state_in_window = 1u << 2,
};
struct wpe_input_keyboard_event {
	// A timestamp in milliseconds.
	uint32_t time;
	uint32_t key_code;           ///< a keysym (KovaWebKeys)
	uint32_t hardware_key_code;
	// One byte at offset 12. Three bytes of padding follow, so modifiers lies at 16 and the
	// structure takes 20 bytes; a field moved or resized would make the library read the wrong
	// values.
	bool pressed;
	uint32_t modifiers;
};
struct wpe_input_pointer_event {
	// Seven fields of 4 bytes, 28 in all, with no padding.
	wpe_input_pointer_event_type type;
	uint32_t time;
	// Whole pixels: the fraction of the float positions that PointerButton and PointerMotion take
	// cannot be carried here.
	int x, y;
	uint32_t button;
	// For a button event, 1 when the button went down and 0 when it came up.
	uint32_t state;
	uint32_t modifiers;
};
struct wpe_input_axis_event {
	wpe_input_axis_event_type type;
	uint32_t time;
	int x, y;
	// One event carries one axis, so a wheel turn with both a dx and a dy takes two events.
	uint32_t axis;  ///< 0 vertical, 1 horizontal
	// Signed, as the sign gives the direction along the axis.
	int32_t value;
	uint32_t modifiers;
};
/// The keysyms the host sends for keys that type no text (X11's values).
namespace KovaWebKeys {
// X11 keeps such keys from 0xff00 up, apart from the Latin-1 characters, whose keysym is their own
// code (A is 0x41). Keys that type text get theirs from wpe_unicode_to_key_code.
constexpr uint32_t BACKSPACE = 0xff08, TAB = 0xff09, RETURN = 0xff0d, ESCAPE = 0xff1b, DELETE = 0xffff;
// The arrows run left, up, right, down from 0xff51, an order that code mapping them by offset
// would have to follow.
constexpr uint32_t HOME = 0xff50, LEFT = 0xff51, UP = 0xff52, RIGHT = 0xff53, DOWN = 0xff54;
constexpr uint32_t PAGE_UP = 0xff55, PAGE_DOWN = 0xff56, END = 0xff57;
// The left-hand keys; X11 gives the right-hand ones values of their own (0xffe2, 0xffe4, 0xffea).
constexpr uint32_t SHIFT = 0xffe1, CONTROL = 0xffe3, ALT = 0xffe9;
} // namespace KovaWebKeys

/// What the FDO backend calls with each frame a view exports (the last two are reserved).
struct wpe_view_backend_exportable_fdo_client {
	// The library calls through this table by position, so the order of the fields is part of the
	// interface. The data each function gets is the pointer given to
	// wpe_view_backend_exportable_fdo_create.
	void (*export_buffer_resource)(void* data, wl_resource* buffer);
	void (*export_dmabuf_resource)(void* data, wpe_view_backend_exportable_fdo_dmabuf_resource* buffer);
	// The call for frames in shared memory, which wpe_fdo_initialize_shm sets up. The buffer is
	// the host's until it is released, and the view waits for the frame to be reported complete
	// before it exports another.
	void (*export_shm_buffer)(void* data, wpe_fdo_shm_exported_buffer* buffer);
	// These keep the table at five pointers, 40 bytes on a 64-bit system, the size the library
	// expects to read.
	void (*reserved0)(void);
	void (*reserved1)(void);
};

/// Shared-memory pixel formats (Wayland's values).
enum : uint32_t { WL_SHM_FORMAT_ARGB8888 = 0, WL_SHM_FORMAT_XRGB8888 = 1 };

// Every function the host calls, by library: X(result, name, (parameters)). KovaWebLibrary
// makes a field of each and looks it up by name; GLib's come from GLib's headers.
#define KOVA_WEB_GLIB_FUNCTIONS(X)                                                                                  \
	X(g_main_context_default) X(g_main_context_iteration) X(g_signal_connect_data)                                  \
	X(g_signal_handlers_disconnect_matched) X(g_object_new) X(g_type_class_ref) X(g_object_ref) X(g_object_unref) X(g_quark_to_string)  \
	X(g_free) X(g_malloc) X(g_error_free) X(g_error_new_literal) X(g_quark_from_static_string)                      \
	X(g_bytes_get_data) X(g_bytes_get_size) X(g_bytes_unref) X(g_memory_input_stream_new_from_data)                                    \
	X(g_cancellable_new) X(g_cancellable_cancel) X(g_cancellable_is_cancelled) X(g_bytes_new)                    \
	X(g_object_get_data) X(g_object_set_data)
// The parameters stand in parentheses so that their commas do not split X's arguments: X(bool,
// wpe_loader_init, (const char*)) can become bool (*wpe_loader_init)(const char*). wpe_loader_init
// names the backend library and comes before any backend is made. The dispatch functions take an
// event's address, so each event must be filled in completely before the call.
#define KOVA_WEB_WPE_FUNCTIONS(X)                                                                                   \
	X(bool, wpe_loader_init, (const char* backendLibrary))                                                          \
	X(void, wpe_view_backend_dispatch_keyboard_event, (wpe_view_backend*, wpe_input_keyboard_event*))               \
	X(void, wpe_view_backend_dispatch_pointer_event, (wpe_view_backend*, wpe_input_pointer_event*))                 \
	X(void, wpe_view_backend_dispatch_axis_event, (wpe_view_backend*, wpe_input_axis_event*))                       \
	X(uint32_t, wpe_unicode_to_key_code, (uint32_t codePoint))                                                      \
	X(void, wpe_view_backend_add_activity_state, (wpe_view_backend*, uint32_t states))                              \
	X(void, wpe_view_backend_dispatch_set_size, (wpe_view_backend*, uint32_t width, uint32_t height))
// The order for a view: wpe_fdo_initialize_shm once, then create with the client table, then
// get_view_backend for the web view. For each exported frame the pixels are read, the buffer is
// released and the frame is reported complete; without the release the web process runs short of
// buffers, and without the report it paints no more. The exportable is destroyed last, after the
// view has let go of its backend.
#define KOVA_WEB_FDO_FUNCTIONS(X)                                                                                   \
	X(bool, wpe_fdo_initialize_shm, (void))                                                                         \
	X(wpe_view_backend_exportable_fdo*, wpe_view_backend_exportable_fdo_create,                                     \
	  (const wpe_view_backend_exportable_fdo_client*, void* data, uint32_t width, uint32_t height))                 \
	X(void, wpe_view_backend_exportable_fdo_destroy, (wpe_view_backend_exportable_fdo*))                            \
	X(wpe_view_backend*, wpe_view_backend_exportable_fdo_get_view_backend, (wpe_view_backend_exportable_fdo*))      \
	X(void, wpe_view_backend_exportable_fdo_dispatch_frame_complete, (wpe_view_backend_exportable_fdo*))            \
	X(void, wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer,                                   \
	  (wpe_view_backend_exportable_fdo*, wpe_fdo_shm_exported_buffer*))                                             \
	X(wl_shm_buffer*, wpe_fdo_shm_exported_buffer_get_shm_buffer, (wpe_fdo_shm_exported_buffer*))
// Pixels are read between begin_access and end_access, which guard against the client shrinking
// its memory meanwhile, and each begin needs its end. The stride is in bytes and may exceed width
// x 4: at a stride of 416, row 2 starts at byte 832 even if the rows are 100 pixels wide. On a
// little-endian machine both formats store blue, green, red, alpha, so RGBA output swaps red and
// blue; XRGB's fourth byte means nothing and counts as opaque.
#define KOVA_WEB_WAYLAND_FUNCTIONS(X)                                                                               \
	X(void, wl_shm_buffer_begin_access, (wl_shm_buffer*))                                                           \
	X(void, wl_shm_buffer_end_access, (wl_shm_buffer*))                                                             \
	X(void*, wl_shm_buffer_get_data, (wl_shm_buffer*))                                                              \
	X(int32_t, wl_shm_buffer_get_stride, (wl_shm_buffer*))                                                          \
	X(int32_t, wl_shm_buffer_get_width, (wl_shm_buffer*))                                                           \
	X(int32_t, wl_shm_buffer_get_height, (wl_shm_buffer*))                                                          \
	X(uint32_t, wl_shm_buffer_get_format, (wl_shm_buffer*))
// A list given to webkit_uri_scheme_response_set_http_headers passes to the response, so the
// caller does not release it afterwards. Appending a name already in the list adds a second header
// beside the first instead of replacing it.
#define KOVA_WEB_SOUP_FUNCTIONS(X)                                                                                  \
	X(SoupMessageHeaders*, soup_message_headers_new, (SoupMessageHeadersType))                                      \
	X(void, soup_message_headers_append, (SoupMessageHeaders*, const char* name, const char* value))
// Looked up by name, these get no check against the library: a wrong type here builds and then
// breaks the call. The script functions return at once; the matching finish function is called in
// the callback, and gives either a result to unref or an error to free. A script run in a named
// world shares the page's document but not its variables. A policy decision is answered by one use
// or ignore, later than its signal if a reference is held. URIs returned as const gchar* belong to
// the library and are copied to be kept.
#define KOVA_WEB_WEBKIT_FUNCTIONS(X)                                                                                \
	X(GType, webkit_web_context_get_type, (void))                                                                   \
	X(WebKitWebsiteDataManager*, webkit_website_data_manager_new_ephemeral, (void))                                 \
	X(WebKitMemoryPressureSettings*, webkit_memory_pressure_settings_new, (void))                                   \
	X(void, webkit_memory_pressure_settings_free, (WebKitMemoryPressureSettings*))                                  \
	X(void, webkit_memory_pressure_settings_set_memory_limit, (WebKitMemoryPressureSettings*, guint megabytes))     \
	X(void, webkit_memory_pressure_settings_set_kill_threshold, (WebKitMemoryPressureSettings*, gdouble fraction))  \
	X(void, webkit_memory_pressure_settings_set_poll_interval, (WebKitMemoryPressureSettings*, gdouble seconds))    \
	X(void, webkit_web_context_set_sandbox_enabled, (WebKitWebContext*, gboolean))                                  \
	X(void, webkit_web_context_register_uri_scheme,                                                                 \
	  (WebKitWebContext*, const gchar* scheme, WebKitURISchemeRequestCallback, gpointer, GDestroyNotify))           \
	X(WebKitSecurityManager*, webkit_web_context_get_security_manager, (WebKitWebContext*))                         \
	X(void, webkit_security_manager_register_uri_scheme_as_local, (WebKitSecurityManager*, const gchar* scheme))    \
	X(void, webkit_security_manager_register_uri_scheme_as_secure, (WebKitSecurityManager*, const gchar* scheme))   \
	X(const gchar*, webkit_uri_scheme_request_get_path, (WebKitURISchemeRequest*))                                  \
	X(const gchar*, webkit_uri_scheme_request_get_uri, (WebKitURISchemeRequest*))                                   \
	X(WebKitWebView*, webkit_uri_scheme_request_get_web_view, (WebKitURISchemeRequest*))                            \
	X(void, webkit_uri_scheme_request_finish,                                                                       \
	  (WebKitURISchemeRequest*, GInputStream*, gint64 length, const gchar* contentType))                            \
	X(WebKitURISchemeResponse*, webkit_uri_scheme_response_new, (GInputStream*, gint64 length))                     \
	X(void, webkit_uri_scheme_response_set_content_type, (WebKitURISchemeResponse*, const gchar* type))             \
	X(void, webkit_uri_scheme_response_set_http_headers, (WebKitURISchemeResponse*, SoupMessageHeaders* headers))   \
	X(void, webkit_uri_scheme_request_finish_with_response, (WebKitURISchemeRequest*, WebKitURISchemeResponse*))    \
	X(void, webkit_uri_scheme_request_finish_error, (WebKitURISchemeRequest*, GError*))                             \
	X(WebKitWebViewBackend*, webkit_web_view_backend_new, (wpe_view_backend*, GDestroyNotify, gpointer))            \
	X(WebKitWebView*, webkit_web_view_new_with_context, (WebKitWebViewBackend*, WebKitWebContext*))                 \
	X(void, webkit_web_view_load_uri, (WebKitWebView*, const gchar* uri))                                           \
	X(void, webkit_web_view_load_bytes,                                                                             \
	  (WebKitWebView*, GBytes* bytes, const gchar* mimeType, const gchar* encoding, const gchar* baseUri))          \
	X(void, webkit_web_view_go_back, (WebKitWebView*))                                                              \
	X(void, webkit_web_view_go_forward, (WebKitWebView*))                                                           \
	X(WebKitBackForwardList*, webkit_web_view_get_back_forward_list, (WebKitWebView*))                              \
	X(WebKitBackForwardListItem*, webkit_back_forward_list_get_back_item, (WebKitBackForwardList*))                 \
	X(WebKitBackForwardListItem*, webkit_back_forward_list_get_forward_item, (WebKitBackForwardList*))              \
	X(void, webkit_web_view_go_to_back_forward_list_item, (WebKitWebView*, WebKitBackForwardListItem*))             \
	X(void, webkit_web_view_reload, (WebKitWebView*))                                                               \
	X(void, webkit_web_view_stop_loading, (WebKitWebView*))                                                         \
	X(gboolean, webkit_web_view_can_go_back, (WebKitWebView*))                                                      \
	X(gboolean, webkit_web_view_can_go_forward, (WebKitWebView*))                                                   \
	X(gboolean, webkit_web_view_is_loading, (WebKitWebView*))                                                       \
	X(gboolean, webkit_web_view_get_is_web_process_responsive, (WebKitWebView*))                                    \
	X(void, webkit_web_view_terminate_web_process, (WebKitWebView*))                                                \
	X(const gchar*, webkit_web_view_get_uri, (WebKitWebView*))                                                      \
	X(void, webkit_web_view_run_javascript,                                                                         \
	  (WebKitWebView*, const gchar* script, GCancellable*, GAsyncReadyCallback, gpointer))                          \
	X(WebKitJavascriptResult*, webkit_web_view_run_javascript_finish, (WebKitWebView*, GAsyncResult*, GError**))    \
	X(void, webkit_web_view_run_javascript_in_world,                                                                \
	  (WebKitWebView*, const gchar* script, const gchar* world, GCancellable*, GAsyncReadyCallback, gpointer))      \
	X(WebKitJavascriptResult*, webkit_web_view_run_javascript_in_world_finish,                                      \
	  (WebKitWebView*, GAsyncResult*, GError**))                                                                    \
	X(WebKitSettings*, webkit_web_view_get_settings, (WebKitWebView*))                                              \
	X(void, webkit_web_view_get_background_color, (WebKitWebView*, WebKitColor*))                                   \
	X(void, webkit_web_view_set_background_color, (WebKitWebView*, WebKitColor*))                                   \
	X(JSCValue*, webkit_javascript_result_get_js_value, (WebKitJavascriptResult*))                                  \
	X(void, webkit_javascript_result_unref, (WebKitJavascriptResult*))                                              \
	X(GBytes*, jsc_value_to_string_as_bytes, (JSCValue*))                                                           \
	X(gboolean, jsc_value_is_string, (JSCValue*))                                                                   \
	X(gboolean, jsc_value_is_number, (JSCValue*))                                                                   \
	X(gint32, jsc_value_to_int32, (JSCValue*))                                                                      \
	X(void, webkit_settings_set_media_playback_requires_user_gesture, (WebKitSettings*, gboolean))                  \
	X(void, webkit_settings_set_enable_media, (WebKitSettings*, gboolean))                                          \
	X(void, webkit_settings_set_enable_webaudio, (WebKitSettings*, gboolean))                                       \
	X(WebKitUserContentManager*, webkit_web_view_get_user_content_manager, (WebKitWebView*))                        \
	X(WebKitUserScript*, webkit_user_script_new,                                                                    \
	  (const gchar* source, WebKitUserContentInjectedFrames, WebKitUserScriptInjectionTime, const gchar* const* allow, \
	   const gchar* const* block))                                                                                  \
	X(void, webkit_user_script_unref, (WebKitUserScript*))                                                          \
	X(void, webkit_user_content_manager_add_script, (WebKitUserContentManager*, WebKitUserScript*))                 \
	X(void, webkit_settings_set_allow_file_access_from_file_urls, (WebKitSettings*, gboolean))                      \
	X(void, webkit_settings_set_allow_universal_access_from_file_urls, (WebKitSettings*, gboolean))                 \
	X(WebKitNavigationAction*, webkit_navigation_policy_decision_get_navigation_action,                             \
	  (WebKitNavigationPolicyDecision*))                                                                            \
	X(WebKitNavigationType, webkit_navigation_action_get_navigation_type, (WebKitNavigationAction*))                \
	X(WebKitURIRequest*, webkit_navigation_action_get_request, (WebKitNavigationAction*))                           \
	X(const gchar*, webkit_uri_request_get_uri, (WebKitURIRequest*))                                                \
	X(WebKitURIRequest*, webkit_uri_request_new, (const gchar* uri))                                                \
	X(const gchar*, webkit_back_forward_list_item_get_uri, (WebKitBackForwardListItem*))                            \
	X(void, webkit_policy_decision_use, (WebKitPolicyDecision*))                                                    \
	X(void, webkit_policy_decision_ignore, (WebKitPolicyDecision*))
