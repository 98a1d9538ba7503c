// Handle tags: what made a handle, kept as a code and made text only when a
// handle is described (the ledger, a leak report). Texts given to GSRoot are
// kept once each and named by their place; the host's own codes are its to
// read, through the formatter it installs with its hooks.
#include "GSRootState.h"

namespace gsroot {

HandleTag NamedTag(const std::string& text)
{
    if (text.empty())
        return NoTag;
    detail::State& state = detail::TheState();
    auto found = state.tagNumbers.find(text);
    if (found != state.tagNumbers.end())
        return NamedTagBit | found->second;
    const uint32_t number = (uint32_t)state.tagNames.size();
    state.tagNames.push_back(text);
    state.tagNumbers.emplace(text, number);
    return NamedTagBit | number;
}

namespace detail {

std::string TagText(const State& state, HandleTag tag)
{
    if (tag == NoTag)
        return std::string();
    if ((tag & NamedTagBit) != 0) {
        const HandleTag number = tag & ~NamedTagBit;
        return number < state.tagNames.size() ? state.tagNames[(size_t)number] : std::string();
    }
    return state.tagText ? state.tagText(tag) : std::string();
}

void SettleTags(State& state)
{
    for (BlockHeader* header = state.first; header != nullptr; header = header->next)
        if (header->tag != NoTag && (header->tag & NamedTagBit) == 0)
            header->tag = NamedTag(TagText(state, header->tag));
}

}  // namespace detail
}  // namespace gsroot
