// A small corpus for tests that train the real classifier: words only spam uses, words only
// the other mail uses, and messages made of them.
#ifndef TESTING_WORD_CORPUS_H
#define TESTING_WORD_CORPUS_H

#include <string>
#include <vector>

inline const std::vector<std::string> kSpamWords = {"viagra",    "casino",     "lottery", "winner",
                                                    "jackpot",   "pharmacy",   "bitcoin", "prize",
                                                    "unclaimed", "inheritance"};
inline const std::vector<std::string> kHamWords = {"meeting",   "agenda",   "project", "report",
                                                   "lunch",     "schedule", "review",  "minutes",
                                                   "quarterly", "colleague"};

// A message with the subject "`subject` `n`" whose body is every one of `words`, twice, in an
// order that `n` rotates.
inline std::string CorpusMessage(const std::string& subject, const std::vector<std::string>& words,
                                 int n) {
  std::string body;
  for (std::size_t i = 0; i < words.size(); ++i) {
    body += words[(i + static_cast<std::size_t>(n)) % words.size()] + " ";
  }
  return "From: someone@example.com\nTo: me@example.com\nSubject: " + subject + " " +
         std::to_string(n) + "\n\n" + body + "\n" + body + "\n";
}

#endif  // TESTING_WORD_CORPUS_H
