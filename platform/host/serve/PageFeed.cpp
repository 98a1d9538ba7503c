/*
 * Keeps the page's view as ready JSON texts and turns changes to it into numbered event-stream
 * messages. Publish, SetDriver and End work under the one mutex and, when something changed,
 * finish in AddDelta, which raises the version, stores the delta, releases the lock and calls the
 * listener. After gives a stream the deltas past the version its reader has seen, or a whole
 * snapshot when those are no longer held.
 */
#include "serve/PageFeed.h"

#include "serve/JsonAppend.h"

namespace host {

namespace {

std::string DriverText(const std::optional<std::string>& driver)
{
    return driver ? JsonString(*driver) : std::string("null");
}

// An event's first lines, before its data.
std::string MessageHead(uint64_t version, const char* event)
{
    // The data has to stay on one line, since a line break would end the field; JSON writes breaks
    // inside strings as escapes. For version 7 and "snapshot" the head is 28 bytes long, which is
    // where the JSON starts.
    return "id: " + std::to_string(version) + "\nevent: " + event + "\ndata: ";
}

// Keeps the last TextKept bytes of text, from a line's start, once it has
// grown a quarter past them; counts what went in leftOut.
void KeepTail(std::string& text, size_t& leftOut)
{
    // The spare quarter keeps the erase rare: with TextKept at 8 MiB nothing is cut until the text
    // passes 10 MiB, and then some 2 MiB go at once, not a little at each publication.
    if (text.size() <= TextKept + TextKept / 4)
        return;
    size_t cut = text.size() - TextKept;
    const size_t line = text.find('\n', cut);
    cut = line == std::string::npos ? cut : line + 1;
    text.erase(0, cut);
    leftOut += cut;
}

void Set(std::vector<std::pair<std::string, std::string>>& parts, const std::string& key, std::string text)
{
    for (auto& part : parts)
        if (part.first == key) {
            part.second = std::move(text);
            return;
        }
    parts.emplace_back(key, std::move(text));
}

}  // namespace

bool PagePublication::Empty() const
{
    if (!elements.empty() || command || !traceGained.empty() || !logGained.empty())
        return false;
    for (const auto& part : whole)
        if (!PageFeed::SnapshotOnly(part.first))
            return false;
    // A list is named in the publication even when nothing was added to it, so its presence alone
    // is no change.
    for (const auto& list : appended)
        if (!list.second.empty())
            return false;
    return true;
}

bool PageFeed::SnapshotOnly(const std::string& key)
{
    // Empty and Publish both ask this, so a part named here is stored for snapshots but is not put
    // in a delta and does not cause one.
    return key == "marked";
}

void PageFeed::OnChange(std::function<void()> changed)
{
    std::lock_guard<std::mutex> lock(mutex);
    listener = std::move(changed);
}

// body is empty or begins with a comma, since the version and the driver go first. The lock is
// released in here, before the listener runs, so a caller must not touch the guarded members after
// this returns.
void PageFeed::AddDelta(std::string body, std::unique_lock<std::mutex>& lock)
{
    ++version;
    std::string message = MessageHead(version, "delta");
    message += "{\"version\":" + std::to_string(version) + ",\"driver\":" + DriverText(driver);
    message.reserve(message.size() + body.size() + 3);
    message += body;
    body = std::string();
    message += "}\n\n";
    // The first publication is no delta to anything a page has.
    if (version > 1) {
        deltasBytes += message.size();
        deltas.emplace_back(version, std::make_shared<const std::string>(std::move(message)));
    }
    // Only the oldest go, so the versions held run without a gap: after version 300, with 256
    // kept, they are 45 to 300. The newest stays even when it alone is over the byte limit.
    while (deltas.size() > DeltasKept || (deltas.size() > 1 && deltasBytes > DeltasBytesKept)) {
        deltasBytes -= deltas.front().second->size();
        deltas.pop_front();
    }
    // Copied under the lock, as OnChange may replace it once the lock is released.
    std::function<void()> call = listener;
    lock.unlock();
    if (call)
        call();
}

void PageFeed::Publish(PagePublication publication)
{
    std::unique_lock<std::mutex> lock(mutex);
    const bool empty = publication.Empty();
    std::string body;
    elements.resize(publication.elementCount);
    if (!publication.elements.empty()) {
        body += ",\"elements\":[";
        bool first = true;
        for (ElementShown& element : publication.elements) {
            if (!first)
                body += ',';
            first = false;
            // The text goes into the delta first, as the next statement moves whole away.
            body += element.change.empty() ? element.whole : element.change;
            if (element.position < elements.size())
                elements[element.position] = std::move(element.whole);
        }
        body += ']';
    }
    for (auto& part : publication.whole) {
        if (!SnapshotOnly(part.first))
            body += ",\"" + part.first + "\":" + part.second;
        Set(whole, part.first, std::move(part.second));
    }
    if (publication.command)
        body += ",\"command\":true";
    for (auto& list : publication.appended) {
        std::string entries;
        for (const std::string& entry : list.second)
            entries += (entries.empty() ? "" : ",") + entry;
        if (!entries.empty())
            body += ",\"" + list.first + "\":[" + entries + "]";
        bool found = false;
        for (auto& kept : appended)
            if (kept.first == list.first) {
                if (!entries.empty())
                    kept.second += (kept.second.empty() ? "" : ",") + entries;
                found = true;
            }
        // A list with no entries yet is stored too, so that snapshots show it as [].
        if (!found)
            appended.emplace_back(list.first, entries);
    }
    if (!publication.traceGained.empty()) {
        body += ",\"trace\":";
        AppendJsonString(body, publication.traceGained);
    }
    if (!publication.logGained.empty()) {
        body += ",\"log\":";
        AppendJsonString(body, publication.logGained);
    }
    trace += publication.traceGained;
    log += publication.logGained;
    KeepTail(trace, traceLeftOut);
    KeepTail(log, logLeftOut);
    if (empty)
        return;
    AddDelta(std::move(body), lock);
}

void PageFeed::SetDriver(std::optional<std::string> newDriver)
{
    std::unique_lock<std::mutex> lock(mutex);
    if (newDriver == driver)
        return;
    driver = std::move(newDriver);
    AddDelta(std::string(), lock);
}

std::optional<std::string> PageFeed::Driver() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return driver;
}

void PageFeed::End()
{
    std::unique_lock<std::mutex> lock(mutex);
    if (ended)
        return;
    ended = true;
    AddDelta(",\"ended\":true", lock);
}

bool PageFeed::Ended() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return ended;
}

uint64_t PageFeed::Version() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return version;
}

SnapshotText PageFeed::SnapshotLocked() const
{
    // The kept text is reused only while some reader still holds it and the version is the same;
    // the feed's own pointer is weak, so a large snapshot is freed with its last reader. The 2
    // taken off the length are the line breaks that end the message.
    if (std::shared_ptr<const std::string> kept = snapshot.lock(); kept && snapshotVersion == version)
        return {kept, snapshotHead, kept->size() - snapshotHead - 2};
    const std::string head = MessageHead(version, "snapshot");
    size_t size = head.size() + trace.size() + log.size() + 256;
    for (const std::string& element : elements)
        size += element.size() + 1;
    for (const auto& part : whole)
        size += part.second.size() + part.first.size() + 4;
    for (const auto& list : appended)
        size += list.second.size() + list.first.size() + 6;
    std::string text;
    text.reserve(size);
    text += head;
    text += "{\"version\":" + std::to_string(version) + ",\"driver\":" + DriverText(driver) +
            ",\"ended\":" + (ended ? "true" : "false");
    for (const auto& part : whole)
        text += ",\"" + part.first + "\":" + part.second;
    text += ",\"elements\":[";
    for (size_t i = 0; i < elements.size(); ++i) {
        if (i > 0)
            text += ',';
        text += elements[i];
    }
    text += ']';
    for (const auto& list : appended)
        text += ",\"" + list.first + "\":[" + list.second + "]";
    text += ",\"trace\":";
    AppendJsonString(text, trace);
    text += ",\"log\":";
    AppendJsonString(text, log);
    if (traceLeftOut > 0)
        text += ",\"traceLeftOut\":" + std::to_string(traceLeftOut);
    if (logLeftOut > 0)
        text += ",\"logLeftOut\":" + std::to_string(logLeftOut);
    text += "}\n\n";
    auto made = std::make_shared<const std::string>(std::move(text));
    snapshot = made;
    snapshotVersion = version;
    snapshotHead = head.size();
    return {made, head.size(), made->size() - head.size() - 2};
}

SnapshotText PageFeed::Snapshot() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return SnapshotLocked();
}

FeedMessages PageFeed::After(std::optional<uint64_t> seen) const
{
    std::lock_guard<std::mutex> lock(mutex);
    FeedMessages answer;
    answer.version = version;
    if (seen && *seen == version)
        return answer;
    // Version 0 is no state at all: the first publication is no delta to it.
    const bool kept = seen && *seen > 0 && *seen < version && !deltas.empty() && deltas.front().first <= *seen + 1;
    // The deltas have to follow on without a gap: with 45 to 300 held, a reader at 44 is sent them
    // all and one at 43 a snapshot. A version ahead of the feed's own gets a snapshot too.
    if (!kept) {
        answer.messages.push_back(SnapshotLocked().message);
        return answer;
    }
    for (const auto& delta : deltas)
        if (delta.first > *seen)
            answer.messages.push_back(delta.second);
    return answer;
}

}  // namespace host
