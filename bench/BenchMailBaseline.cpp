/*
 * Gives plain GMime baselines for the mail benchmarks, plus a helper that spawns a program. Each
 * public function first sets GMime up through plainInit. withParsedMessage opens a descriptor,
 * parses the whole file, passes the message to a callback and then releases it. plainSpawn pipes
 * bytes to a child's standard input and waits for the child to exit.
 */
#include "BenchMailBaseline.h"

#include "platform/mail/reader/MailReaderInternal.h"

#include <gmime/gmime.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn is handed this process's environment, so the child inherits it.
extern char** environ;

namespace bench {

namespace {

// GMime set up as the mail reader sets it up: with the converters of the mail charsets kept
// loaded, without which glibc loads a charset's module again for every encoded header.
void plainInit()
{
    mailcore::ensureGMime();
}

// Parses a message file whole with GMime's file stream and hands the message (null when GMime
// makes none) to `use`; false when the file cannot be opened.
template <typename Use>
bool withParsedMessage(const std::string& file, Use&& use)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The file stream takes ownership of fd, which is why nothing here closes it.
    GMimeStream* stream = g_mime_stream_fs_new(fd);
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    // use is called even when parsing made no message, so every callback must check for null.
    use(message);
    if (message)
        g_object_unref(message);
    g_object_unref(parser);
    g_object_unref(stream);
    return true;
}

} // namespace

void plainGMimeParse(const std::vector<std::string>& files)
{
    plainInit();
    for (const std::string& f : files)
        withParsedMessage(f, [](GMimeMessage*) {});
}

std::string plainGMimeBody(const std::string& file)
{
    plainInit();
    std::string text;
    withParsedMessage(file, [&](GMimeMessage* message) {
        GMimeObject* body = message ? g_mime_message_get_body(message) : nullptr;
        if (body && GMIME_IS_TEXT_PART(body)) {
            char* t = g_mime_text_part_get_text(GMIME_TEXT_PART(body));
            if (t)
                text = t;
            g_free(t);
        }
    });
    return text;
}

void plainGMimeSaveAttachments(const std::vector<std::string>& files, const std::string& folder)
{
    plainInit();
    // The counter runs across all files, so names never collide: for example, two files with one
    // and two attachments give files 0, 1 and 2.
    size_t saved = 0;
    for (const std::string& f : files) {
        withParsedMessage(f, [&](GMimeMessage* message) {
            if (!message)
                return;
            GMimePartIter* it = g_mime_part_iter_new(GMIME_OBJECT(message));
            // The first current part is the message's top object, and a continue still reaches the
            // loop condition, so skipped parts advance the iterator.
            do {
                GMimeObject* o = g_mime_part_iter_get_current(it);
                if (!o || !GMIME_IS_PART(o) || !g_mime_part_is_attachment(GMIME_PART(o)))
                    continue;
                GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(o));
                const std::string path = folder + "/" + std::to_string(saved++);
                const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                // The number was already consumed, so a part with no content leaves a gap in the
                // names.
                if (!content || out < 0) {
                    if (out >= 0)
                        ::close(out);
                    continue;
                }
                GMimeStream* target = g_mime_stream_fs_new(out);
                g_mime_data_wrapper_write_to_stream(content, target);
                g_object_unref(target);
            } while (g_mime_part_iter_next(it));
            g_mime_part_iter_free(it);
        });
    }
}

int plainSpawn(const std::string& program, const std::vector<std::string>& args, const std::string& input)
{
    int p[2];
    // Both ends are close-on-exec; only the duplicate on descriptor 0 survives into the child.
    if (::pipe2(p, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, p[0], 0);
    // Owned copies keep argv's pointers valid until posix_spawn returns; argv[0] is the program
    // path.
    std::vector<std::string> store{program};
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : store)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(p[0]);
    if (rc != 0) {
        ::close(p[1]);
        return -1;
    }
    size_t done = 0;
    while (done < input.size()) {
        const ssize_t n = ::write(p[1], input.data() + done, input.size() - done);
        // If a write fails, the rest of the input is dropped, but the child is still waited for.
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(p[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Both a signal death and a spawn failure return -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace bench
