// SPDX-License-Identifier: MIT
#include "project_files.h"

#include <cstring>
#include <fstream>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>
#include <strings.h>
#include <sys/stat.h>

#include "file_kind.h"

std::optional<file_identity> identity_of(const std::string &name)
{
    struct stat file;
    if (name.empty() || stat(name.c_str(), &file) != 0)
        return std::nullopt;
    return file_identity{file.st_dev, file.st_ino};
}

bool same_file(const file_identity &a, const file_identity &b)
{
    return a.device == b.device && a.inode == b.inode;
}

namespace {

// A document of MLT XML given as the text itself ("xml-string") is no file,
// but it may name files in turn.
enum class project_kind { none, command_lines, xml, xml_text };

// A clip that names a project file: which kind, and the file's name.
struct project_reference {
    project_kind kind = project_kind::none;
    std::string name;
    std::string shown; // as the clip or document names it
};

// A project file on the way from the command line, as it was named.
struct followed_file {
    file_identity identity;
    std::string shown;
};

struct follow_state {
    std::vector<followed_file> path; // from the command line's clip inwards
    std::vector<file_identity> done; // followed to their ends without a loop
    project_files found;
};

struct document_closer {
    void operator()(xmlDocPtr document) const { xmlFreeDoc(document); }
};
using document_handle = std::unique_ptr<xmlDoc, document_closer>;

} // namespace

// The options of MLT command lines that take the next argument as their operand.
static const char *const operand_options[] = {
    "-consumer",   "-filter", "-attach", "-attach-cut", "-attach-track", "-attach-clip", "-mix",     "-mixer",
    "-transition", "-blank",  "-split",  "-join",       "-repeat",       "-link",        "-profile", "-serialise"};

static bool takes_operand(const std::string &arg)
{
    for (const char *option : operand_options)
        if (arg == option)
            return true;
    return false;
}

// MLT takes "service:text" for a clip even when the text holds an "=", as
// an inline document's attributes do.
static bool is_clip_argument(const std::string &arg)
{
    const std::size_t equals = arg.find('=');
    return !arg.empty() && arg[0] != '-' && (equals == std::string::npos || arg.find(':') < equals);
}

std::vector<std::string> clip_arguments(const std::vector<std::string> &args)
{
    std::vector<std::string> clips;
    for (std::size_t i = 0; i < args.size(); i++) {
        const std::string &arg = args[i];
        if (takes_operand(arg))
            i++;
        else if (is_clip_argument(arg))
            clips.push_back(arg);
    }
    return clips;
}

static bool ends_with(const std::string &text, const char *end)
{
    const std::size_t length = std::strlen(end);
    return text.size() >= length && strcasecmp(text.c_str() + text.size() - length, end) == 0;
}

// The services of MLT's that read a project file, and the name endings by
// which MLT's loader gives a file to one of them.
static project_kind kind_of_service(const std::string &service)
{
    if (service == "melt_file")
        return project_kind::command_lines;
    if (service == "xml" || service == "xml-nogl")
        return project_kind::xml;
    if (service == "xml-string")
        return project_kind::xml_text;
    return project_kind::none;
}

// MLT's loaders drop a query ("?…") after a file's name, unless the whole
// text names a file.
static std::string without_query(const std::string &name)
{
    const std::size_t question = name.find('?');
    struct stat file;
    if (question == std::string::npos || stat(name.c_str(), &file) == 0)
        return name;
    return name.substr(0, question);
}

static project_reference reference_of(const std::string &argument)
{
    const std::size_t colon = argument.find(':');
    if (colon != std::string::npos && kind_of_service(argument.substr(0, colon)) == project_kind::xml_text)
        return {project_kind::xml_text, argument.substr(colon + 1), argument};
    const std::string clip = without_query(argument);
    if (colon != std::string::npos) {
        const project_kind kind = kind_of_service(clip.substr(0, colon));
        if (kind != project_kind::none)
            return {kind, clip.substr(colon + 1), argument.substr(colon + 1)};
    }
    for (const char *end : {".inigo", ".melt"})
        if (ends_with(clip, end))
            return {project_kind::command_lines, clip, argument};
    for (const char *end : {".mlt", ".westley", ".kdenlive", ".xml", ".jfx", ".jef", ".kino", ".story", ".graphics"})
        if (ends_with(clip, end))
            return {project_kind::xml, clip, argument};
    return {};
}

static std::vector<std::string> lines_of(const std::string &path)
{
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

constexpr int document_options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

static document_handle read_document(const std::string &path)
{
    return document_handle(xmlReadFile(path.c_str(), nullptr, document_options));
}

static std::string text_of(xmlNodePtr node)
{
    xmlChar *content = xmlNodeGetContent(node);
    std::string text = content != nullptr ? reinterpret_cast<const char *>(content) : "";
    xmlFree(content);
    return text;
}

static std::string attribute_of(xmlNodePtr node, const char *name)
{
    xmlChar *value = xmlGetProp(node, reinterpret_cast<const xmlChar *>(name));
    std::string text = value != nullptr ? reinterpret_cast<const char *>(value) : "";
    xmlFree(value);
    return text;
}

static bool is_element(xmlNodePtr node, const char *name)
{
    return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char *>(node->name), name) == 0;
}

// An element's properties: its attributes, then its <property> children,
// which MLT's XML reader takes both.
static std::vector<std::pair<std::string, std::string>> properties_of(xmlNodePtr element)
{
    std::vector<std::pair<std::string, std::string>> properties;
    for (xmlAttrPtr attribute = element->properties; attribute != nullptr; attribute = attribute->next) {
        const char *name = reinterpret_cast<const char *>(attribute->name);
        properties.emplace_back(name, attribute_of(element, name));
    }
    for (xmlNodePtr child = element->children; child != nullptr; child = child->next)
        if (is_element(child, "property"))
            properties.emplace_back(attribute_of(child, "name"), text_of(child));
    return properties;
}

static std::string property_of(const std::vector<std::pair<std::string, std::string>> &properties, const char *name)
{
    std::string value;
    for (const auto &property : properties)
        if (property.first == name)
            value = property.second;
    return value;
}

// Every element of a kind in the document, in document order.
static void find_elements(xmlNodePtr node, const char *name, std::vector<xmlNodePtr> &found)
{
    for (; node != nullptr; node = node->next) {
        if (is_element(node, name))
            found.push_back(node);
        find_elements(node->children, name, found);
    }
}

// The project files a document's producers name. MLT's XML reader finds a
// relative name in the document's "root", else beside the document (the
// working directory for a document given as text, path "").
static std::vector<project_reference> document_references(const document_handle &document, const std::string &path)
{
    std::vector<project_reference> references;
    xmlNodePtr root = document != nullptr ? xmlDocGetRootElement(document.get()) : nullptr;
    if (root == nullptr)
        return references;
    std::string base = attribute_of(root, "root");
    if (base.empty()) {
        const std::size_t slash = path.rfind('/');
        base = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    }
    std::vector<xmlNodePtr> producers;
    for (const char *name : {"producer", "chain"})
        find_elements(root, name, producers);
    for (xmlNodePtr producer : producers) {
        const auto properties = properties_of(producer);
        const std::string service = property_of(properties, "mlt_service");
        const std::string resource = property_of(properties, "resource");
        project_reference reference = {kind_of_service(service), without_query(resource), resource};
        if (reference.kind == project_kind::xml_text)
            reference = {project_kind::xml_text, resource, resource};
        else if (reference.kind == project_kind::none && (service.empty() || service == "loader"))
            reference = reference_of(resource);
        if (reference.kind == project_kind::none || reference.name.empty())
            continue;
        if (reference.kind != project_kind::xml_text && reference.name[0] != '/')
            reference.name = base + "/" + reference.name;
        references.push_back(reference);
    }
    return references;
}

static bool is_listed(const std::vector<file_identity> &files, const file_identity &file)
{
    for (const file_identity &listed : files)
        if (same_file(listed, file))
            return true;
    return false;
}

static void follow_references(const std::vector<project_reference> &references, follow_state &state);

// Why MLT cannot be given the project file to read, "" when it can: MLT
// reads a project file whole, and a device or a pipe may never end.
static std::string unreadable_reason(const struct stat &file)
{
    if (!S_ISREG(file.st_mode))
        return "it is " + file_kind_name(file.st_mode) + ", not a regular file";
    if (file.st_size > longest_project_file)
        return "it is larger than " + std::to_string(longest_project_file >> 20) + " MiB";
    return "";
}

static void follow(const project_reference &reference, follow_state &state)
{
    if (reference.kind == project_kind::xml_text) {
        if (reference.name.size() > static_cast<std::size_t>(longest_project_file))
            return;
        const document_handle document(xmlReadMemory(reference.name.data(), static_cast<int>(reference.name.size()),
                                                     nullptr, nullptr, document_options));
        follow_references(document_references(document, ""), state);
        return;
    }
    struct stat file;
    // A file that cannot be read is MLT's to report.
    if (reference.name.empty() || stat(reference.name.c_str(), &file) != 0)
        return;
    const file_identity identity = {file.st_dev, file.st_ino};
    if (is_listed(state.done, identity))
        return;
    const std::string reason = unreadable_reason(file);
    if (!reason.empty()) {
        state.found.unreadable = unreadable_project{reference.shown, reason};
        return;
    }
    for (std::size_t i = 0; i < state.path.size(); i++) {
        if (!same_file(state.path[i].identity, identity))
            continue;
        for (std::size_t k = i; k < state.path.size(); k++)
            state.found.loop.push_back(state.path[k].shown);
        state.found.loop.push_back(reference.shown);
        return;
    }
    state.found.files.push_back(identity);
    state.path.push_back({identity, reference.shown});
    if (reference.kind == project_kind::xml) {
        follow_references(document_references(read_document(reference.name), reference.name), state);
    } else {
        std::vector<project_reference> references;
        for (const std::string &clip : clip_arguments(lines_of(reference.name)))
            references.push_back(reference_of(clip));
        follow_references(references, state);
    }
    state.path.pop_back();
    if (state.found.loop.empty() && !state.found.unreadable)
        state.done.push_back(identity);
}

static void follow_references(const std::vector<project_reference> &references, follow_state &state)
{
    for (const project_reference &reference : references) {
        if (!state.found.loop.empty() || state.found.unreadable)
            return;
        if (reference.kind != project_kind::none)
            follow(reference, state);
    }
}

project_files follow_project_files(const std::vector<std::string> &args)
{
    follow_state state;
    std::vector<project_reference> references;
    for (const std::string &clip : clip_arguments(args))
        references.push_back(reference_of(clip));
    follow_references(references, state);
    return std::move(state.found);
}

std::optional<document_consumer> read_document_consumer(const std::string &path)
{
    document_handle document = read_document(path);
    xmlNodePtr root = document != nullptr ? xmlDocGetRootElement(document.get()) : nullptr;
    std::vector<xmlNodePtr> elements;
    if (root != nullptr)
        find_elements(root, "consumer", elements);
    if (elements.empty())
        return std::nullopt;
    document_consumer consumer;
    consumer.text = elements.size() == 1 ? "" : "multi";
    for (std::size_t i = 0; i < elements.size(); i++) {
        const auto properties = properties_of(elements[i]);
        const std::string service = property_of(properties, "mlt_service");
        // The multi consumer's own consumers are numbered from 0.
        const std::string prefix = elements.size() == 1 ? "" : std::to_string(i) + ".";
        if (elements.size() == 1)
            consumer.text = service;
        else
            consumer.settings.push_back(std::to_string(i) + "=" + service);
        for (const auto &property : properties)
            if (property.first != "mlt_service" && !property.first.empty())
                consumer.settings.push_back(prefix + property.first + "=" + property.second);
    }
    return consumer;
}
