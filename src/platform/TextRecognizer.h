#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

// Reads the text in an image, as lines and paragraphs in reading order.
class TextRecognizer {
public:
    struct Result {
        // The assembled text; empty when nothing was recognised.
        QString text;
        // Set when recognition itself failed: a French message for the user.
        std::optional<QString> failure;
    };
    using Done = std::function<void(const Result &result)>;

    TextRecognizer() = default;
    TextRecognizer(const TextRecognizer &) = delete;
    TextRecognizer &operator=(const TextRecognizer &) = delete;
    virtual ~TextRecognizer() = default;

    // Gets ready for a recognize() call expected soon, while the user is
    // still choosing the area, so that the text arrives sooner once the image
    // is there. What it takes is used by the next recognize() call or given
    // back by release().
    virtual void prepare() = 0;
    // Gives back what prepare() took when no recognition follows.
    virtual void release() = 0;

    // Recognises away from the calling thread, which stays responsive; `done`
    // is called exactly once, later, on the calling thread.
    virtual void recognize(const QImage &image, Done done) = 0;
};
