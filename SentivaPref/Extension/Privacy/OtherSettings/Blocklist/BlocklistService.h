#pragma once

#include "Privacy/Framework/PrivacyService.h"

class BlocklistViewModel;

// Blocked contacts: the phone numbers, e-mail addresses and contacts on the block list. Its
// page lists them and unblocks them; it follows every change of the block list.
class BlocklistService : public PrivacyService {
    Q_OBJECT
    Q_MOC_INCLUDE("Privacy/OtherSettings/Blocklist/BlocklistViewModel.h")
    Q_PROPERTY(bool isAvailable READ isAvailable CONSTANT)
    Q_PROPERTY(BlocklistViewModel* blocklistViewModel READ blocklistViewModel CONSTANT)

public:
    // Starts reading the block list, whether or not blocked contacts are offered.
    explicit BlocklistService(QObject* parent = nullptr);

    // Whether blocked contacts are offered, fixed when the service is made.
    bool isAvailable() const { return m_isAvailable; }
    BlocklistViewModel* blocklistViewModel() const { return m_blocklistViewModel; }

    ServiceContentView contentView() override;

    // The block list changed: read it again.
    void _handleBlockListUpdate();

private:
    bool m_isAvailable;
    BlocklistViewModel* m_blocklistViewModel;
};
