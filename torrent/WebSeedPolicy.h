#pragma once
// Whether a torrent's web seeds serve. The publisher's servers carry every player who has nobody else to
// fetch from; but on a patch day the players fetching the same patch can give it to each other, and a
// launcher that takes whatever the fastest source offers pulls nearly a whole copy per player from the
// publisher (on a fast line the server answers sooner than any peer). So the web seeds serve what the swarm
// cannot: while no peer is connected, while the peers have no wanted piece we lack (the library asks every
// source for the rarest pieces first, so the web seeds then fetch the pieces no peer has, and the swarm
// never stalls), and once the peers have sent less than a floor for a while. Otherwise they are taken out
// and the peers carry the download. They are not kept on merely because some piece is with no peer yet: at
// the start of a patch day that holds for every launcher at once, and each would go on fetching at the
// server's speed until the last piece was somewhere.
//
// Threads: one caller (the torrent, on the main thread).

#include "torrent/TorrentConfig.h"

#include <libtorrent/bitfield.hpp>
#include <libtorrent/units.hpp>

#include <cstdint>
#include <optional>

namespace BitTorrent {

using PieceSet = lt::typed_bitfield<lt::piece_index_t>;

// What the connected BitTorrent peers of a torrent (web seeds not counted) give it, as one refresh saw it.
struct SwarmSupply {
  int peers = 0;
  uint64_t received = 0;        // payload bytes they sent us since they connected
  bool offersWanted = false;    // one of them has a wanted piece we lack
  int trackedPlayers = -1;      // the players a tracker counts in the swarm, us included (-1: none said)
};

// Whether a piece in `wanted` and not in `had` is in `offered`. Pieces past the end of `had` or `offered`
// (a bitfield the library has not filled yet) count as not there.
bool OffersPieceWeLack(const PieceSet& wanted, const PieceSet& had, const PieceSet& offered);

class WebSeedPolicy {
public:
  // Where a torrent's data may come from besides the peers it finds itself.
  struct Sources {
    bool webSeeds = true;   // the torrent has web seeds: without them there is no server to hold back
    bool trackers = false;  // it names trackers, whose answers bring its peers within seconds
  };
  WebSeedPolicy(const WebSeedFallback& settings, Sources sources);

  // Web seeds serve from the start: a torrent knows of no peer before it has asked for them.
  bool ShouldServe() const { return m_serve; }
  // The rate the download is held to (0: not held): the settings' leadRate while the web seeds serve a
  // torrent that shares with peers, and from the start of a torrent with trackers until they had time to answer
  // or a tracker counts no other player. A lone player (or the first of a patch day, whom the next ones will
  // find) then fetches at full speed until peers come.
  int HeldRate() const { return m_hold ? m_settings.leadRate : 0; }
  // Takes what the peers supply at `tick` (milliseconds, wrapping); true when ShouldServe changed.
  bool Update(const SwarmSupply& supply, uint32_t tick);

private:
  // What the peers sent per second since the previous refresh (0 at the first).
  int PeersRate(const SwarmSupply& supply, uint32_t tick);

  struct Sample {
    uint64_t received;
    uint32_t tick;
  };

  const WebSeedFallback m_settings;
  const bool m_mayHold;  // the download may be held: there are web seeds, and a lead rate to hold it to
  bool m_askingTrackers;  // the torrent's trackers may still bring peers
  bool m_serve = true;
  bool m_hold;
  std::optional<uint32_t> m_firstTick;
  std::optional<uint32_t> m_slowSince;  // tick of the first refresh of the current run below the floor
  std::optional<Sample> m_last;
};

}  // namespace BitTorrent
