// KOVAWebPage.h: one web page view over the game, optionally under a toolbar with a Done
// button, made by the installed web view backend. It loads pages, HTML and requests, runs
// JavaScript and reports page loads to its delegate. Without an installed backend (no host)
// there are none.
#pragma once
#include <platform/services/KOVAInstalledBackend.h>
#include <memory>
#include <string>

class KOVAWebPage {
public:
	/// Navigation types of ShouldStartLoad.
	enum : int {
		NAVIGATION_LINK_CLICKED = 0,
		NAVIGATION_FORM_SUBMIT = 1,
		NAVIGATION_BACK_FORWARD = 2,
		NAVIGATION_RELOAD = 3,
		NAVIGATION_FORM_RESUBMIT = 4,
		NAVIGATION_OTHER = 5,
	};

	struct Rect {
		int mX, mY, mWidth, mHeight;
	};

	class Delegate {
	public:
		/// False stops the load.
		virtual bool ShouldStartLoad(const std::string& url, int navigationType) = 0;
		virtual void DidStartLoad() = 0;
		virtual void DidFinishLoad() = 0;
		/// error: a JSON object describing the failure.
		virtual void DidFailLoad(const std::string& error) = 0;
		virtual void DonePressed() = 0;

	protected:
		~Delegate() = default;
	};

	virtual ~KOVAWebPage() = default;
	/// The delegate (not owned); null stops the reports.
	virtual void SetDelegate(Delegate* delegate) = 0;
	/// Places the page, and the toolbar when toolbar is not null.
	virtual void Layout(const Rect& page, const Rect* toolbar) = 0;
	virtual void SetHidden(bool pageHidden, bool toolbarHidden) = 0;
	virtual void SetOptions(bool scalesPageToFit, bool allowsInlineMedia, bool mediaNeedsAction) = 0;

	virtual void LoadRequest(const std::string& url) = 0;
	/// baseUrl null: none.
	virtual void LoadHTML(const std::string& html, const std::string* baseUrl) = 0;
	virtual void GoBack() = 0;
	virtual void GoForward() = 0;
	virtual void Reload() = 0;
	virtual void StopLoading() = 0;
	virtual bool CanGoBack() = 0;
	virtual bool CanGoForward() = 0;
	virtual bool IsLoading() = 0;
	virtual std::string CurrentURL() = 0;
	/// The script's result as text in result; false when there is none (the script threw, or
	/// the page did not answer in time).
	virtual bool RunJavaScript(const std::string& script, std::string& result) = 0;
};

class KOVAWebViewBackend : public KOVAInstalledBackend<KOVAWebViewBackend> {
public:
	virtual ~KOVAWebViewBackend() = default;
	/// A new page view, or null where there are none.
	virtual std::unique_ptr<KOVAWebPage> CreatePage() = 0;

	/// The behaviour without an installed backend.
	static KOVAWebViewBackend& NullBackend();
};
