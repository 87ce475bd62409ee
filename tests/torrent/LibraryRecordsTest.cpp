#include "torrent/detail/LibraryRecords.h"

#include <gtest/gtest.h>

#include <string>

namespace BitTorrent::Detail {
namespace {

lt::peer_info Peer(lt::connection_type_t type, lt::peer_flags_t flags, int64_t received, const std::string& pieces)
{
  lt::peer_info peer{};
  peer.connection_type = type;
  peer.flags = flags;
  peer.total_download = received;
  peer.pieces.resize(int(pieces.size()), false);
  for (size_t i = 0; i < pieces.size(); ++i)
    if (pieces[i] == '1')
      peer.pieces.set_bit(lt::piece_index_t(int(i)));
  return peer;
}

std::string Bits(const lt::typed_bitfield<lt::piece_index_t>& pieces)
{
  std::string text;
  for (lt::piece_index_t piece : pieces.range())
    text += pieces.get_bit(piece) ? '1' : '0';
  return text;
}

TEST(LibraryRecords, ThePeersOfferTheirPiecesAndBytesWithoutWebSeedsOrPeersStillConnecting)
{
  constexpr lt::connection_type_t kPeer = lt::peer_info::standard_bittorrent;
  const std::vector<lt::peer_info> peers = {
      Peer(kPeer, {}, 1000, "1100"),
      Peer(kPeer, {}, 2000, "0010"),
      Peer(lt::peer_info::web_seed, lt::peer_info::seed, 50000, "1111"),
      Peer(kPeer, lt::peer_info::connecting, 40000, "0001"),
      Peer(kPeer, lt::peer_info::handshake, 30000, "0001"),
  };
  const PeerOffer offer = ToPeerOffer(peers);
  EXPECT_EQ(offer.peers, 2);
  EXPECT_EQ(offer.received, 3000u);
  EXPECT_EQ(Bits(offer.pieces), "1110");

  EXPECT_EQ(ToPeerOffer({}).peers, 0);
  EXPECT_EQ(Bits(ToPeerOffer({Peer(kPeer, {}, 0, "")}).pieces), "") << "a peer whose bitfield is not in yet";
}

}  // namespace
}  // namespace BitTorrent::Detail
