/*
 * tarvik.h: the C interface of libtarvik.
 *
 * Four functions convert text: notation text to the structured JSON of its messages and
 * back, and notation text to the document JSON and back. A fifth releases what they return.
 *
 * Arguments: a pointer to a NUL-terminated UTF-8 string. The text is the bytes before the
 *   first NUL. The caller keeps ownership; the library reads the text during the call only.
 *
 * Results: a newly allocated NUL-terminated UTF-8 string owned by the caller, who gives it
 *   back exactly once, as the same pointer, to tarvik_free_string (never to free() or
 *   delete). The caller may read and change the bytes before that.
 *
 * Failures: every converting function returns NULL, and nothing is left to free, when
 *   - the argument is NULL;
 *   - the text is not well-formed UTF-8: stray or missing continuation bytes, overlong
 *     forms, UTF-16 surrogates (U+D800..U+DFFF) and code points above U+10FFFF are refused;
 *   - the conversion itself fails (the cases are listed per function below).
 *   The reason is not reported.
 *
 * Threads: the library keeps no state. Every function may be called from any number of
 *   threads at once, and a result may be released on another thread than the one that got it.
 *
 * Internal faults: no exception or unwinding ever reaches the caller. An internal fault
 *   (memory exhausted, a broken invariant) writes one line to stderr and aborts the process.
 *
 * The header compiles as C89 and later and as C++98 and later.
 */
#ifndef TARVIK_H
#define TARVIK_H

#if defined(__GNUC__) || defined(__clang__)
#define TARVIK_API __attribute__((visibility("default")))
#else
#define TARVIK_API
#endif

/* Lets C++ callers see that no function throws. */
#if defined(__cplusplus) && __cplusplus >= 201103L
#define TARVIK_NOEXCEPT noexcept
#else
#define TARVIK_NOEXCEPT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Reads a notation text and returns all of its messages, in order, as one compact JSON
 * array of message objects, e.g. [{"Call":{"function_name":"add","arguments":[["a","1"]]}}].
 * Always an array, "[]" for a text without blocks and an array of one for a single message.
 * NULL: NULL argument, invalid UTF-8, or a block the reader refuses (its error is discarded,
 * even when earlier blocks were well formed).
 */
TARVIK_API char* tarvik_parse(const char* notation) TARVIK_NOEXCEPT;

/*
 * Takes the JSON text of exactly one message object (one element of tarvik_parse's array,
 * not the array) and returns that message's notation text, ending with a line feed.
 * Only spaces, tabs, line feeds and carriage returns may surround the JSON value.
 * NULL: NULL argument, invalid UTF-8, malformed JSON, anything after the value, more than
 * 127 arrays and objects open at once, JSON that is not a message, or a message whose
 * notation would hold a NUL character (from a "\u0000" escape).
 */
TARVIK_API char* tarvik_serialize(const char* message_json) TARVIK_NOEXCEPT;

/*
 * Reads a notation text and returns its document JSON: one compact JSON object with object
 * keys in ascending byte order, data sets nested by their references, and "functions",
 * "call" and "result" members for those blocks. "{}" for a text without data, functions,
 * call or result blocks.
 * NULL: NULL argument, invalid UTF-8, or a block the reader refuses.
 */
TARVIK_API char* tarvik_to_json(const char* notation) TARVIK_NOEXCEPT;

/*
 * Reads a document JSON (a call, a result, or nested data) and returns the notation text of
 * the messages it maps to, each followed by an empty line. A document that maps to no
 * messages gives the empty string "", which is a result like any other (not NULL).
 * NULL: NULL argument, invalid UTF-8, malformed JSON, anything after the value other than
 * JSON whitespace, more than 127 arrays and objects open at once, or notation that would
 * hold a NUL character (from a "\u0000" escape).
 */
TARVIK_API char* tarvik_from_json(const char* document_json) TARVIK_NOEXCEPT;

/*
 * Releases a string returned by one of the four functions above. NULL does nothing.
 * Any other pointer is undefined behaviour, and so is releasing a string twice.
 */
TARVIK_API void tarvik_free_string(char* result) TARVIK_NOEXCEPT;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* TARVIK_H */
