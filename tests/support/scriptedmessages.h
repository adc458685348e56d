#pragma once

#include "messages.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <functional>

// The test double of the message service: records every message, beep and hourglass, and answers
// questions from a queue. An unqueued question gets the cautious answer (No, Cancel) and is counted in
// unanswered(), so a test notices a question it did not expect.
class ScriptedMessages final : public msg::Service {
public:
    struct Message {
        msg::Kind kind;
        QString text;
        msg::Buttons buttons;
        QString caption;
    };

    ScriptedMessages();  // installs itself
    ~ScriptedMessages() override; // puts the real service back

    void queue(msg::Answer answer) { m_answers.push_back(answer); }
    // Called while a message is "open", before it is answered (to look at the program's state then).
    void onMessage(std::function<void(const Message &)> hook) { m_hook = std::move(hook); }

    const QList<Message> &messages() const { return m_messages; }
    QStringList texts() const;
    QString lastText() const { return m_messages.isEmpty() ? QString() : m_messages.last().text; }
    const QList<msg::Beep> &beeps() const { return m_beeps; }
    int unanswered() const { return m_unanswered; }
    int busyDepth() const { return m_busyDepth; }
    int busyCount() const { return m_busyCount; }
    void clear();

    msg::Answer show(msg::Kind kind, const QString &text, msg::Buttons buttons, const QString &caption) override;
    void beep(msg::Beep sound) override { m_beeps.append(sound); }
    void pushBusy() override;
    void popBusy() override { --m_busyDepth; }

private:
    QList<Message> m_messages;
    QList<msg::Beep> m_beeps;
    std::deque<msg::Answer> m_answers;
    std::function<void(const Message &)> m_hook;
    int m_unanswered = 0;
    int m_busyDepth = 0;
    int m_busyCount = 0;
};
