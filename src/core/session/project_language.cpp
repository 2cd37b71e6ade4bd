#include "session/project_language.hpp"

#include <filesystem>

#include "session/session_store.hpp"

namespace varnelle {

Expected<TargetLanguage> projectLanguage(const ProjectPaths& paths,
                                         std::optional<std::string_view> requested) {
    std::optional<TargetLanguage> wanted;
    if (requested) {
        wanted = languageFromTag(*requested);
        if (!wanted) {
            std::string known;
            for (const auto& l : targetLanguages()) known += (known.empty() ? "" : "、") + std::string(l.tag);
            return fail(Error::Code::InvalidValue,
                        "不认识的目标语言 “" + std::string(*requested) + "”，可选：" + known);
        }
    }
    std::error_code ec;
    std::optional<TargetLanguage> saved;
    bool translated = false;
    if (std::filesystem::is_regular_file(paths.sessionFile(), ec)) {
        auto store = SessionStore::open(paths.sessionFile());
        if (!store) return std::unexpected(store.error());
        if (const auto tag = store->setting(std::string(kLanguageSetting)))
            saved = languageFromTag(*tag);
        translated = store->holdsTranslations();
    }
    const TargetLanguage current = saved.value_or(targetLanguage(kDefaultTargetLanguage));
    if (!wanted) return current;
    if (wanted->id != current.id && translated) {
        return fail(Error::Code::InvalidValue,
                    "这个项目已有" + std::string(languageDisplayName(current)) + "译文，不能改为" +
                        std::string(languageDisplayName(*wanted)) +
                        "：译文是按项目的代码页保存的。请为另一种语言另建项目（把项目文件移走）",
                    paths.sessionFile().string());
    }
    return *wanted;
}

}  // namespace varnelle
