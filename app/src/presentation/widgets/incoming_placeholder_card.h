#pragma once

#include <QWidget>

class QVariantAnimation;

namespace tandril {

// A card above the history for an item still arriving from another device: what kind of content it is, a
// shimmer sweeping across a bar every 1.2 seconds, and a spinner.
class IncomingPlaceholderCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int periodMs = 1200;

    explicit IncomingPlaceholderCard(const QString &contentType, QWidget *parent = nullptr);

    // "Receiving image…", "Receiving file…" or "Receiving…".
    static QString labelFor(const QString &contentType);
    QString label() const { return labelFor(m_contentType); }
    // Where the shimmer is, 0 to 1.
    double phase() const;
    void setPhase(double phase);

    QSize sizeHint() const override { return {320, 74}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_contentType;
    QVariantAnimation *m_controller;
    double m_phase = 0;
};

} // namespace tandril
