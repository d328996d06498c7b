#include "tandril/wire/operations.h"
#include "tandril/wire/result.h"

#include <QTest>

using namespace tandril;
using namespace tandril::wire;

class TestWireCodec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textEncodesAsCountThenUtf8()
    {
        ArgumentBuffer w;
        w.writeText(QStringLiteral("abc"));
        const SealedBuffer sealed = w.seal();
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(sealed.ptr), sealed.length),
                 QByteArray::fromHex("03000000616263"));
        heapAllocator().release(sealed.ptr, sealed.capacity);
    }
};

QTEST_GUILESS_MAIN(TestWireCodec)
#include "test_wire_codec.moc"
