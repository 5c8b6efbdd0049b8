// KovaWebLibrary.h: the web engine's libraries (WPE WebKit, its FDO backend, libwpe, the
// Wayland server's buffer calls, GLib), opened when the first web view is made and never at
// start-up: the functions the host calls are resolved by name into one table. The headers
// only declare them; nothing links against these libraries.
#pragma once
#include <wpe/webkit.h>
#include <wpe/fdo.h>
#include <wpe/unstable/fdo-shm.h>
#include <wayland-server.h>
#include <string>

// Every function the host calls, by library: the table's fields and the names looked up.
#define KOVA_WEB_GLIB_FUNCTIONS(X)                                                                                   \
	X(g_main_context_default) X(g_main_context_iteration) X(g_main_context_pending) X(g_signal_connect_data)     \
	X(g_signal_handlers_disconnect_matched) X(g_object_ref) X(g_object_unref) X(g_quark_to_string) X(g_free)    \
	X(g_malloc) X(g_error_free) X(g_error_new_literal) X(g_quark_from_static_string)                              \
	X(g_memory_input_stream_new_from_data)
#define KOVA_WEB_WPE_FUNCTIONS(X)                                                                                    \
	X(wpe_loader_init) X(wpe_view_backend_dispatch_keyboard_event) X(wpe_view_backend_dispatch_pointer_event)    \
	X(wpe_view_backend_dispatch_axis_event) X(wpe_unicode_to_key_code) X(wpe_view_backend_add_activity_state)    \
	X(wpe_view_backend_dispatch_set_size)
#define KOVA_WEB_FDO_FUNCTIONS(X)                                                                                    \
	X(wpe_fdo_initialize_shm) X(wpe_view_backend_exportable_fdo_create) X(wpe_view_backend_exportable_fdo_destroy) \
	X(wpe_view_backend_exportable_fdo_get_view_backend) X(wpe_view_backend_exportable_fdo_dispatch_frame_complete) \
	X(wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer)                                       \
	X(wpe_fdo_shm_exported_buffer_get_shm_buffer)
#define KOVA_WEB_WAYLAND_FUNCTIONS(X)                                                                                \
	X(wl_shm_buffer_begin_access) X(wl_shm_buffer_end_access) X(wl_shm_buffer_get_data) X(wl_shm_buffer_get_stride) \
	X(wl_shm_buffer_get_width) X(wl_shm_buffer_get_height) X(wl_shm_buffer_get_format)
#define KOVA_WEB_WEBKIT_FUNCTIONS(X)                                                                                 \
	X(webkit_web_context_new_ephemeral) X(webkit_web_context_set_sandbox_enabled)                                 \
	X(webkit_web_context_register_uri_scheme) X(webkit_web_context_get_security_manager)                          \
	X(webkit_security_manager_register_uri_scheme_as_local) X(webkit_security_manager_register_uri_scheme_as_secure) \
	X(webkit_uri_scheme_request_get_path) X(webkit_uri_scheme_request_get_web_view) X(webkit_uri_scheme_request_finish)                                     \
	X(webkit_uri_scheme_request_finish_error) X(webkit_web_view_backend_new) X(webkit_web_view_new_with_context)  \
	X(webkit_web_view_load_uri) X(webkit_web_view_load_html) X(webkit_web_view_go_back)                          \
	X(webkit_web_view_go_forward) X(webkit_web_view_reload) X(webkit_web_view_stop_loading)                      \
	X(webkit_web_view_can_go_back) X(webkit_web_view_can_go_forward) X(webkit_web_view_is_loading)               \
	X(webkit_web_view_get_uri) X(webkit_web_view_run_javascript) X(webkit_web_view_run_javascript_finish)        \
	X(webkit_web_view_get_settings) X(webkit_web_view_try_close) X(webkit_javascript_result_get_js_value)        \
	X(webkit_javascript_result_unref) X(jsc_value_to_string) X(webkit_settings_set_media_playback_requires_user_gesture) \
	X(webkit_settings_set_allow_file_access_from_file_urls)                                                       \
	X(webkit_settings_set_allow_universal_access_from_file_urls) X(webkit_settings_set_enable_javascript)         \
	X(webkit_navigation_policy_decision_get_navigation_action) X(webkit_navigation_action_get_navigation_type)   \
	X(webkit_navigation_action_get_request) X(webkit_uri_request_get_uri) X(webkit_policy_decision_use)          \
	X(webkit_policy_decision_ignore)

class KovaWebLibrary {
public:
#define KOVA_WEB_FIELD(name) decltype(&::name) name = nullptr;
	KOVA_WEB_GLIB_FUNCTIONS(KOVA_WEB_FIELD)
	KOVA_WEB_WPE_FUNCTIONS(KOVA_WEB_FIELD)
	KOVA_WEB_FDO_FUNCTIONS(KOVA_WEB_FIELD)
	KOVA_WEB_WAYLAND_FUNCTIONS(KOVA_WEB_FIELD)
	KOVA_WEB_WEBKIT_FUNCTIONS(KOVA_WEB_FIELD)
#undef KOVA_WEB_FIELD

	/// The libraries, opened and resolved at the first call; null when one is missing or lacks
	/// a function (why says what, once). Later calls answer the same without trying again.
	/// The libraries stay open until the process ends: WebKit's own threads outlive any one
	/// view.
	static const KovaWebLibrary* Get(std::string& why);

	/// Connects a GLib signal to a plain function with data.
	unsigned long Connect(void* instance, const char* signal, void (*handler)(), void* data) const {
		return g_signal_connect_data(instance, signal, handler, data, nullptr, (GConnectFlags)0);
	}
};
