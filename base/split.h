#pragma once

#include <string_view>
#include <vector>

// The records of a text in which each record ends with the separator ("\n" for lines, "\0" for
// /proc environ entries). The last record may lack it; a separator at the very end starts no
// further record. So "a\nb\n" and "a\nb" are both {"a", "b"}, "a\n\nb" is {"a", "", "b"} and an
// empty text has none. The records view the text.
inline std::vector<std::string_view> split_records(std::string_view text, char separator)
{
    std::vector<std::string_view> records;
    while (!text.empty()) {
        auto end = text.find(separator);
        records.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return records;
}
