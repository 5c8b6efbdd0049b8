// KOVAWebViewIOS.h: a web page over the game for scripts, optionally under a toolbar with a
// Done button: scripts create one with new, place it with initWebView, load pages, HTML or
// requests, run JavaScript and hear of page loads through listeners (the object first). The
// page comes from the installed web view backend; before initWebView, after closeWebView,
// and where the backend makes none (the desktop), operations do nothing and getters answer
// false or nothing.
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <platform/services/KOVAWebPage.h>
#include <sim/nodes/KOVAInstanceEventSource.h>
#include <memory>

class KOVAWebViewIOS : public virtual KOVAInstanceEventSource, private KOVAWebPage::Delegate {
public:
	enum : uint32_t {
		DID_FAIL_LOAD_WITH_ERROR = 0,
		SHOULD_START_LOAD_WITH_REQUEST = 1,
		WEB_VIEW_DID_FINISH_LOAD = 2,
		WEB_VIEW_DID_START_LOAD = 3,
	};
	static constexpr int TOOLBAR_HEIGHT = 44;

private:
	bool mHasToolbar = true;
	bool mPageHidden = false;
	bool mToolbarHidden = false;
	bool mScalesPageToFit = true;
	bool mAllowsInlineMedia = false;
	bool mMediaNeedsAction = true;
	std::unique_ptr<KOVAWebPage> mPage;

	// Delegate
	bool ShouldStartLoad(const std::string& url, int navigationType) override;
	void DidStartLoad() override;
	void DidFinishLoad() override;
	void DidFailLoad(const std::string& error) override;
	void DonePressed() override;

	void Raise(uint32_t event);
	void ApplyHidden();
	void ApplyOptions();

	static int _openUrlInSafari(lua_State* L);

	static int _canGoBack(lua_State* L);
	static int _canGoForward(lua_State* L);
	static int _clickBack(lua_State* L);
	static int _clickForward(lua_State* L);
	static int _clickRefresh(lua_State* L);
	static int _clickStop(lua_State* L);
	static int _closeWebView(lua_State* L);
	static int _getAllowsInlineMediaPlayback(lua_State* L);
	static int _getCurrentRequest(lua_State* L);
	static int _getMediaPlaybackRequiresAction(lua_State* L);
	static int _getScalesPageToFit(lua_State* L);
	static int _hasToolBar(lua_State* L);
	static int _hideWebView(lua_State* L);
	static int _initWebView(lua_State* L);
	static int _isHidden(lua_State* L);
	static int _isLoading(lua_State* L);
	static int _loadData(lua_State* L);
	static int _loadHTML(lua_State* L);
	static int _loadRequest(lua_State* L);
	static int _runJavaScript(lua_State* L);
	static int _setAllowsInlineMediaPLayback(lua_State* L);
	static int _setMediaPlaybackRequiresAction(lua_State* L);
	static int _setScalesPageToFit(lua_State* L);
	static int _show(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAWebViewIOS)

	KOVAWebViewIOS();
	~KOVAWebViewIOS() override;
	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	/// Makes (or remakes) the page: with the toolbar, the toolbar takes the top 44 points
	/// of the rectangle and the page the rest.
	void InitWebView(int left, int top, int width, int height, bool hidden);
	void CloseWebView();
	void Show();
	void Hide();
	bool HasPage() const { return mPage != nullptr; }
	bool IsHidden() const { return mPage && mPageHidden; }
};
