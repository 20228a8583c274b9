#include "browser/loading_page.h"

#include <iterator>

// The header's declaration gives this definition external linkage.
const wchar_t kLoadingPageHtml[] =
#include "browser/loading_page_html.inc"
    ;

std::wstring_view loadingPageHtml() { return {kLoadingPageHtml, std::size(kLoadingPageHtml) - 1}; }
