#include "app/NotifyHandlerBase.h"

#include "platform/base/Time.h"

void CNotifyHandlerBase::OnNotify(DWORD /*dwId*/, const BYTE* /*pBody*/, DWORD /*nLength*/) {}

void CNotifyHandlerBase::AfterNotify(DWORD dwId, const BYTE* /*pBody*/, DWORD nLength)
{
    m_dwLastId = dwId;
    m_dwLastSubCode = 0;
    m_dwLastLength = nLength;
    m_dwLastTick = GetTickCount();
}

void CNotifyHandlerBase::GetLastNotification(DWORD out[4]) const
{
    out[0] = m_dwLastId;
    out[1] = m_dwLastSubCode;
    out[2] = m_dwLastLength;
    out[3] = m_dwLastTick;
}
