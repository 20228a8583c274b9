#include "words/words.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

// The languages of the provider's hosted page in Europe and East Asia, and Arabic and Hebrew. The label
// names the provider so that a name that cannot be inflected reads naturally: where the language would
// inflect it after a preposition, the provider is the sentence's subject instead.
// clang-format off
constexpr std::array table{
    Words{L"en", false, L"Close", L"Secure checkout by {provider}", L"Loading Checkout"},
    Words{L"bg", false, L"Затвори", L"Сигурно плащане чрез {provider}", L"Зареждане на страницата за плащане"},
    Words{L"cs", false, L"Zavřít", L"Bezpečnou platbu zajišťuje {provider}", L"Načítá se platební stránka"},
    Words{L"da", false, L"Luk", L"Sikker betaling via {provider}", L"Indlæser betalingssiden"},
    Words{L"de", false, L"Schließen", L"Sicher bezahlen mit {provider}", L"Bezahlseite wird geladen"},
    Words{L"el", false, L"Κλείσιμο", L"Ασφαλής πληρωμή μέσω {provider}", L"Φόρτωση σελίδας πληρωμής"},
    Words{L"es", false, L"Cerrar", L"Pago seguro con {provider}", L"Cargando la página de pago"},
    Words{L"et", false, L"Sulge", L"Turvalise makse tagab {provider}", L"Makselehe laadimine"},
    Words{L"fi", false, L"Sulje", L"Turvallisen maksun tarjoaa {provider}", L"Maksusivua ladataan"},
    Words{L"fr", false, L"Fermer", L"Paiement sécurisé par {provider}", L"Chargement de la page de paiement"},
    Words{L"hr", false, L"Zatvori", L"Sigurno plaćanje omogućuje {provider}", L"Učitavanje stranice za plaćanje"},
    Words{L"hu", false, L"Bezárás", L"Biztonságos fizetés: {provider}", L"Fizetési oldal betöltése"},
    Words{L"it", false, L"Chiudi", L"Pagamento sicuro con {provider}", L"Caricamento della pagina di pagamento"},
    Words{L"lt", false, L"Uždaryti", L"Saugų mokėjimą užtikrina {provider}", L"Įkeliamas mokėjimo puslapis"},
    Words{L"lv", false, L"Aizvērt", L"Drošu maksājumu nodrošina {provider}", L"Notiek maksājuma lapas ielāde"},
    Words{L"mt", false, L"Agħlaq", L"Ħlas sigur permezz ta' {provider}", L"Il-paġna tal-ħlas qed titgħabba"},
    Words{L"nb", false, L"Lukk", L"Sikker betaling med {provider}", L"Laster inn betalingssiden"},
    Words{L"nl", false, L"Sluiten", L"Veilig betalen met {provider}", L"Betaalpagina wordt geladen"},
    Words{L"pl", false, L"Zamknij", L"Bezpieczną płatność zapewnia {provider}", L"Ładowanie strony płatności"},
    Words{L"pt", false, L"Fechar", L"Pagamento seguro com {provider}", L"A carregar a página de pagamento"},
    Words{L"pt-BR", false, L"Fechar", L"Pagamento seguro com {provider}", L"Carregando a página de pagamento"},
    Words{L"ro", false, L"Închide", L"Plată securizată prin {provider}", L"Se încarcă pagina de plată"},
    Words{L"ru", false, L"Закрыть", L"Безопасная оплата через {provider}", L"Загрузка страницы оплаты"},
    Words{L"sk", false, L"Zavrieť", L"Bezpečnú platbu zabezpečuje {provider}", L"Načítava sa platobná stránka"},
    Words{L"sl", false, L"Zapri", L"Varno plačilo zagotavlja {provider}", L"Nalaganje plačilne strani"},
    Words{L"sv", false, L"Stäng", L"Säker betalning via {provider}", L"Laddar betalningssidan"},
    Words{L"tr", false, L"Kapat", L"{provider} ile güvenli ödeme", L"Ödeme sayfası yükleniyor"},
    Words{L"ja", false, L"閉じる", L"{provider} による安全な決済", L"決済ページを読み込んでいます"},
    Words{L"ko", false, L"닫기", L"{provider} 보안 결제", L"결제 페이지를 불러오는 중"},
    Words{L"zh-Hans", false, L"关闭", L"由 {provider} 提供安全支付", L"正在加载支付页面"},
    Words{L"zh-Hant", false, L"關閉", L"由 {provider} 提供安全付款", L"正在載入付款頁面"},
    Words{L"ar", true, L"إغلاق", L"دفع آمن عبر {provider}", L"جارٍ تحميل صفحة الدفع"},
    Words{L"he", true, L"סגור", L"תשלום מאובטח באמצעות {provider}", L"טוען את דף התשלום"},
};

// Tags, in lower case, that cutting subtags never turns into one of the languages above: Chinese named by
// its region alone, and Norwegian by its macrolanguage or as Nynorsk, whose readers read Bokmål.
constexpr struct {
    std::wstring_view tag;
    std::wstring_view language;
} aliases[] = {
    {L"zh", L"zh-Hans"}, {L"zh-cn", L"zh-Hans"}, {L"zh-sg", L"zh-Hans"},
    {L"zh-tw", L"zh-Hant"}, {L"zh-hk", L"zh-Hant"}, {L"zh-mo", L"zh-Hant"},
    {L"no", L"nb"}, {L"nn", L"nb"},
    {L"iw", L"he"}, // Hebrew's code before 1989, which some systems still give
};
// clang-format on

bool isAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool isAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
wchar_t lowered(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool sameIgnoringCase(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](wchar_t x, wchar_t y) { return lowered(x) == lowered(y); });
}

const Words* languageNamed(std::wstring_view range) {
    for (const auto& alias : aliases) {
        if (alias.tag == range)
            range = alias.language;
    }
    for (const Words& words : table) {
        if (sameIgnoringCase(words.language, range))
            return &words;
    }
    return nullptr;
}

const Words* lookUp(std::wstring_view tag) {
    if (!isWellFormedLanguageTag(tag))
        return nullptr;
    std::wstring range(tag);
    std::transform(range.begin(), range.end(), range.begin(), lowered);
    while (true) {
        if (const Words* words = languageNamed(range))
            return words;
        std::size_t cut = range.rfind(L'-');
        if (cut == std::wstring::npos)
            return nullptr;
        range.resize(cut);
    }
}

} // namespace

std::span<const Words> everyLanguage() { return table; }

const Words& englishWords() { return table.front(); }

bool isWellFormedLanguageTag(std::wstring_view tag) {
    if (tag.empty() || tag.size() > longestLanguageTag)
        return false;
    bool first = true;
    while (true) {
        std::size_t end = std::min(tag.find(L'-'), tag.size());
        std::wstring_view subtag = tag.substr(0, end);
        if (subtag.size() < (first ? 2u : 1u) || subtag.size() > 8)
            return false;
        for (wchar_t c : subtag) {
            if (!isAsciiLetter(c) && (first || !isAsciiDigit(c)))
                return false;
        }
        if (end == tag.size())
            return true;
        tag.remove_prefix(end + 1);
        first = false;
    }
}

const Words& wordsForLanguage(std::wstring_view tag) {
    const Words* words = lookUp(tag);
    return words != nullptr ? *words : englishWords();
}

const Words& wordsForLanguages(std::span<const std::wstring> preferred) {
    for (const std::wstring& tag : preferred) {
        if (const Words* words = lookUp(tag))
            return *words;
    }
    return englishWords();
}

std::wstring withProvider(std::wstring_view text, std::wstring_view providerName) {
    std::wstring out(text);
    std::size_t at = out.find(providerPlaceholder);
    if (at != std::wstring::npos)
        out.replace(at, providerPlaceholder.size(), providerName);
    return out;
}
