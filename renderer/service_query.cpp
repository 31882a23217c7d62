// SPDX-License-Identifier: MIT
#include "service_query.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "file_message.h"
#include "mlt_handles.h"
#include "terminal_escape.h"

namespace {

// A kind of thing "-query" answers about, by the words that ask for it.
struct query_kind {
    const char *plural;   // "filters": also the heading of the list
    const char *singular; // "filter": alone it asks for the list too; "filter=NAME" for one
};

enum class kind_source { service, profile, preset };

struct kind_entry {
    query_kind kind;
    kind_source source;
    mlt_service_type type;
};

struct properties_closer {
    void operator()(mlt_properties properties) const { mlt_properties_close(properties); }
};
using properties_handle = std::unique_ptr<mlt_properties_s, properties_closer>;

} // namespace

// The services in the order of the overview.
static const kind_entry kinds[] = {
    {{"consumers", "consumer"}, kind_source::service, mlt_service_consumer_type},
    {{"filters", "filter"}, kind_source::service, mlt_service_filter_type},
    {{"producers", "producer"}, kind_source::service, mlt_service_producer_type},
    {{"transitions", "transition"}, kind_source::service, mlt_service_transition_type},
    {{"profiles", "profile"}, kind_source::profile, mlt_service_invalid_type},
    {{"presets", "preset"}, kind_source::preset, mlt_service_invalid_type},
};
static const std::size_t service_kinds = 4;

// The avformat consumer prints these lists itself when the property is "list".
struct codec_list {
    const char *operand;
    const char *property;
    bool prefix; // any operand that starts with it asks for the list
};
static const codec_list codec_lists[] = {
    {"format", "f", true},
    {"audio_codecs", "acodec", false},
    {"video_codecs", "vcodec", false},
};

static const char overview_end[] = "# You can query the metadata for a specific service using:\n"
                                   "# -query <type>=<identifier>\n"
                                   "# where <type> is one of: consumer, filter, producer, or transition.\n";

// The answers are YAML as MLT's own tool prints it, whose backslashes are
// YAML's own escapes: they stay as they are. A backslash is never part of a
// UTF-8 character, so the text between them is escaped whole.
static std::string query_text(const std::string &text)
{
    std::string shown;
    for (std::size_t from = 0;;) {
        const std::size_t at = text.find('\\', from);
        shown += escaped_text(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return shown;
        shown += '\\';
        from = at + 1;
    }
}

static const std::string write_failure = std::string(program_name) + ": standard output: cannot write the answer";

// Flushes what MLT or this program wrote; the reason is known only when the
// failing write was the flush's own.
static bool flush_answer(std::FILE *out, std::string &failure)
{
    errno = 0;
    if (std::fflush(out) == 0 && std::ferror(out) == 0)
        return true;
    failure = write_failure;
    if (errno != 0)
        failure += std::string(": ") + std::strerror(errno);
    return false;
}

static bool write_text(std::FILE *out, const std::string &text, std::string &failure)
{
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) {
        failure = write_failure + ": " + std::strerror(errno);
        return false;
    }
    return flush_answer(out, failure);
}

// MLT tags the services it puts in by itself, such as the normalising
// filters, as hidden; MLT's own tool leaves them out of its lists.
static bool is_hidden(mlt_repository repository, mlt_service_type type, const char *name)
{
    mlt_properties metadata = mlt_repository_metadata(repository, type, name);
    auto tags = metadata != nullptr ? static_cast<mlt_properties>(mlt_properties_get_data(metadata, "tags", nullptr))
                                    : nullptr;
    const int count = tags != nullptr ? mlt_properties_count(tags) : 0;
    for (int i = 0; i < count; i++) {
        const char *tag = mlt_properties_get_value(tags, i);
        if (tag != nullptr && std::strcmp(tag, "Hidden") == 0)
            return true;
    }
    return false;
}

// type is mlt_service_invalid_type for a list of profiles or presets.
static std::string name_list(mlt_repository repository, const char *heading, mlt_service_type type,
                             mlt_properties names)
{
    std::string text = std::string("---\n") + heading + ":\n";
    const int count = names != nullptr ? mlt_properties_count(names) : 0;
    for (int i = 0; i < count; i++) {
        const char *name = mlt_properties_get_name(names, i);
        if (name == nullptr || (type != mlt_service_invalid_type && is_hidden(repository, type, name)))
            continue;
        text += "  - " + query_text(name) + "\n";
    }
    return text + "...\n";
}

static mlt_properties services_of(mlt_repository repository, mlt_service_type type)
{
    switch (type) {
    case mlt_service_consumer_type:
        return mlt_repository_consumers(repository);
    case mlt_service_filter_type:
        return mlt_repository_filters(repository);
    case mlt_service_producer_type:
        return mlt_repository_producers(repository);
    case mlt_service_transition_type:
        return mlt_repository_transitions(repository);
    default:
        return nullptr;
    }
}

// The profiles and presets come as lists of their own, which the caller closes.
static properties_handle listed_entries(kind_source source)
{
    return properties_handle(source == kind_source::profile ? mlt_profile_list() : mlt_repository_presets());
}

static std::string kind_list(mlt_repository repository, const kind_entry &entry)
{
    if (entry.source == kind_source::service)
        return name_list(repository, entry.kind.plural, entry.type, services_of(repository, entry.type));
    return name_list(repository, entry.kind.plural, entry.type, listed_entries(entry.source).get());
}

static std::string yaml_text(mlt_properties properties)
{
    char *yaml = mlt_properties_serialise_yaml(properties);
    std::string text = yaml != nullptr ? query_text(yaml) : "";
    std::free(yaml);
    return text;
}

// The metadata as YAML; empty when there is none.
static std::string metadata_text(mlt_repository repository, const kind_entry &entry, const std::string &name)
{
    if (entry.source == kind_source::service) {
        // The metadata belongs to the repository, which closes it.
        mlt_properties metadata = mlt_repository_metadata(repository, entry.type, name.c_str());
        return metadata != nullptr ? yaml_text(metadata) : "";
    }
    properties_handle list = listed_entries(entry.source);
    auto found = list != nullptr
                     ? static_cast<mlt_properties>(mlt_properties_get_data(list.get(), name.c_str(), nullptr))
                     : nullptr;
    return found != nullptr ? yaml_text(found) : "";
}

static bool write_codec_list(std::FILE *out, const char *property, std::string &failure)
{
    profile_handle profile(mlt_profile_init(nullptr));
    consumer_handle consumer(profile != nullptr ? mlt_factory_consumer(profile.get(), "avformat", nullptr) : nullptr);
    if (consumer == nullptr) {
        failure = "Cannot make consumer \"avformat\"";
        return false;
    }
    // The consumer writes the list to standard output as it starts, and
    // renders nothing.
    if (!flush_answer(out, failure))
        return false;
    mlt_properties_set(MLT_CONSUMER_PROPERTIES(consumer.get()), property, "list");
    mlt_consumer_start(consumer.get());
    mlt_consumer_stop(consumer.get());
    return flush_answer(out, failure);
}

static bool starts_with(const std::string &text, const std::string &head)
{
    return text.compare(0, head.size(), head) == 0;
}

bool write_query_answer(std::FILE *out, mlt_repository repository, const std::optional<std::string> &operand,
                        std::string &failure)
{
    const std::string asked = operand.value_or("");
    for (const codec_list &list : codec_lists)
        if (list.prefix ? starts_with(asked, list.operand) : asked == list.operand)
            return write_codec_list(out, list.property, failure);
    for (const kind_entry &entry : kinds) {
        if (asked == entry.kind.plural || asked == entry.kind.singular)
            return write_text(out, kind_list(repository, entry), failure);
        const std::string head = std::string(entry.kind.singular) + "=";
        if (!starts_with(asked, head))
            continue;
        const std::string name = asked.substr(head.size());
        std::string text = metadata_text(repository, entry, name);
        if (text.empty()) {
            failure = std::string("No metadata for ") + entry.kind.singular + " \"" + escaped_name(name) + "\"";
            return false;
        }
        return write_text(out, text, failure);
    }
    // Anything else, as with MLT's own tool, gets the overview.
    std::string text;
    for (std::size_t i = 0; i < service_kinds; i++)
        text += kind_list(repository, kinds[i]);
    return write_text(out, text + overview_end, failure);
}
