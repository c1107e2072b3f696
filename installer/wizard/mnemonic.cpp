#include "installer/wizard/mnemonic.h"

namespace installer::wizard {

// For example, "О&бзор ..." becomes "О_бзор ...", and "A&&B_c" becomes "A&B__c". A lone "&" at the
// end becomes "_".
std::string mnemonic_label(std::string_view caption)
{
    std::string label;
    label.reserve(caption.size() + 1);
    for (std::size_t i = 0; i < caption.size(); ++i) {
        char const c = caption[i];
        if (c == '_') {
            label += "__";
        } else if (c == '&' && i + 1 < caption.size() && caption[i + 1] == '&') {
            label += '&';
            ++i;
        } else if (c == '&') {
            label += '_';
        } else {
            label += c;
        }
    }
    return label;
}

} // namespace installer::wizard
