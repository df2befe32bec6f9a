#include "SystemText.h"

std::string TrimSystemMessage(std::string text)
{
    // A Chinese system ends its descriptions with the ideographic full stop.
    constexpr std::string_view ideographicFullStop = "\u3002";
    while (!text.empty()) {
        if (text.ends_with(ideographicFullStop)) {
            text.resize(text.size() - ideographicFullStop.size());
            continue;
        }
        const char last = text.back();
        if (last != ' ' && last != '\t' && last != '\r' && last != '\n' && last != '.') break;
        text.pop_back();
    }
    return text;
}

std::string PathToUtf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
