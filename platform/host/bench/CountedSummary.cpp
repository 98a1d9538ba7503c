/*
 * Swallows what a stream writes, adding up its length and keeping just the first bytes, up to
 * kept; single characters take the same path as blocks.
 */
#include "bench/CountedSummary.h"

#include <algorithm>

namespace host {

void CountedSummary::Restart()
{
    count = 0;
    start.clear();
}

CountedSummary::int_type CountedSummary::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    xsputn(&byte, 1);
    return c;
}

std::streamsize CountedSummary::xsputn(const char* bytes, std::streamsize n)
{
    if (start.size() < kept)
        start.append(bytes, std::min((size_t)n, kept - start.size()));
    count += (long long)n;
    // Reporting all n bytes as written keeps the stream from going into an error state.
    return n;
}

}  // namespace host
