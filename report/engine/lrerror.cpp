/*
 * Each factory builds a new ELRError from one fixed message literal, so every error of a kind
 * carries the same text. The messages are stored once here, and callers throw whatever these
 * functions return.
 */
#include "lrerror.h"

ELRError ELRError::printerBusy() { return ELRError(QStringLiteral("プリンタは印刷中です")); }
ELRError ELRError::previewWhilePrinting()
{
    return ELRError(QStringLiteral("プリンタが印刷中のため、プレヴューを開始できません"));
}
ELRError ELRError::beginDocNotCalled() { return ELRError(QStringLiteral("BeginDocが呼び出されていません")); }
ELRError ELRError::invalidScale() { return ELRError(QStringLiteral("印刷スケールが無効です")); }
ELRError ELRError::paperSetupFailed() { return ELRError(QStringLiteral("用紙設定時にエラーが発生しました。")); }
ELRError ELRError::jobNotStarted() { return ELRError(QStringLiteral("印刷を開始できませんでした。")); }
ELRError ELRError::columnsOutOfRange() { return ELRError(QStringLiteral("列数が有効範囲を超えています")); }
ELRError ELRError::rowsOutOfRange() { return ELRError(QStringLiteral("行数が有効範囲を超えています")); }
ELRError ELRError::pageOnFormOnly() { return ELRError(QStringLiteral("フォーム上にのみ配置できます。")); }
ELRError ELRError::bandOnPageOnly()
{
    return ELRError(QStringLiteral("TLightRep上かTLRLayoutPanelにのみ配置できます。"));
}
ELRError ELRError::itemOnPanelOnly() { return ELRError(QStringLiteral("パネル上にのみ配置できます。")); }
