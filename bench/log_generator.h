#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/// Logs made up for the benchmarks, the same bytes for the same seed.
namespace bench {

/// `lines` log lines, each "date time.ms LEVEL" and 3 to 30 words, ended by LF; the same bytes
/// for the same `seed`. A million lines make about 151 MB.
std::string makeLogLines(std::size_t lines, std::uint32_t seed);

/// The same as makeLogLines with Chinese in place of the words: each line "date time.ms LEVEL "
/// and 3 to 30 words of 1 to 4 of 3,000 ideographs, run together, a comma after some and a full
/// stop at the end, about 168 bytes a line.
std::string makeChineseLogLines(std::size_t lines, std::uint32_t seed);

/// What the words of a made-up log are written in.
enum class Words {
  arabic,           ///< joined letters, some with the article, about 208 bytes a line
  hebrew,           ///< with final letter forms, about 200 bytes a line
  devanagari,       ///< syllables with vowel signs, conjuncts and viramas, about 297 bytes a line
  emoji,            ///< makeLogLines' words with an emoji sequence after every fifth or so
  arabicEveryTenth  ///< makeLogLines' words, but every tenth line's are Arabic
};

/// Lines as makeLogLines makes them, with `words` in place of its words: a vocabulary of a few
/// hundred words of the script, used over and over as a service's messages do.
std::string makeScriptLogLines(Words words, std::size_t lines, std::uint32_t seed);

/// Words of `arabic` script (or ASCII letters) and single spaces, at least `bytes` long and ended
/// by a space, to be written one after the other as one huge line.
std::string makeLineOfWords(bool arabic, std::size_t bytes, std::uint32_t seed);

/// `lines` lines of `width` characters of words and single spaces, each followed by CR LF as a
/// reload shows them.
std::string makeLongLines(std::size_t lines, std::size_t width, std::uint32_t seed);

/// The text a reload of a file that holds `text` shows: its lines, each followed by CR LF.
std::string withCrLf(const std::string& text);

}  // namespace bench
