/*
 * Implements the scripted message service: construction installs it, destruction installs null,
 * and show records each message before answering it from the queue.
 */
#include "scriptedmessages.h"

ScriptedMessages::ScriptedMessages()
{
    msg::install(this);
}

ScriptedMessages::~ScriptedMessages()
{
    msg::install(nullptr);
}

QStringList ScriptedMessages::texts() const
{
    QStringList list;
    for (const Message &m : m_messages)
        list.append(m.text);
    return list;
}

void ScriptedMessages::clear()
{
    // Clears the records, the queue and the counts, but leaves the busy depth and the hook in
    // place.
    m_messages.clear();
    m_beeps.clear();
    m_answers.clear();
    m_unanswered = 0;
    m_busyCount = 0;
}

msg::Answer ScriptedMessages::show(msg::Kind kind, const QString &text, msg::Buttons buttons, const QString &caption)
{
    const Message message{kind, text, buttons, caption};
    m_messages.append(message);
    if (m_hook)
        m_hook(message);
    // An OK-only message takes no answer from the queue, so queued answers are matched with
    // questions only.
    if (buttons == msg::Buttons::Ok)
        return msg::Answer::Ok;
    if (!m_answers.empty()) {
        const msg::Answer answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    ++m_unanswered;
    return buttons == msg::Buttons::YesNo ? msg::Answer::No : msg::Answer::Cancel;
}

void ScriptedMessages::pushBusy()
{
    ++m_busyDepth;
    ++m_busyCount;
}
