/*
 * Builds a snapshot that owns its bytes as one run, and copies any snapshot's runs out, in order,
 * into a buffer or a string.
 */
#include "bytesnapshot.h"

#include <cstring>

ByteSnapshot::ByteSnapshot(std::string_view bytes) {
    // Empty input keeps no data, so runs() stays empty rather than holding an empty run.
    if (bytes.empty())
        return;
    auto data = std::make_shared<Data>();
    data->own.assign(bytes);
    data->runs.push_back(data->own);
    data->length = Position(bytes.size());
    d = std::move(data);
}

const std::vector<std::string_view>& ByteSnapshot::runs() const {
    static const std::vector<std::string_view> none;
    return d ? d->runs : none;
}

// `out` must have room for length() bytes.
void ByteSnapshot::copy(char* out) const {
    for (const std::string_view run : runs()) {
        std::memcpy(out, run.data(), run.size());
        out += run.size();
    }
}

std::string ByteSnapshot::bytes() const {
    std::string s(std::size_t(length()), '\0');
    copy(s.data());
    return s;
}
