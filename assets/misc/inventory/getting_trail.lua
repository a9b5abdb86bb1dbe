-- The trail behind an item flying into the inventory bar: while the flight runs, a few sparks a
-- frame where the item is, each fading out over a third of a second.
pAge = Allocate(1)
SetNumParticles(96)
pPosition:Init(dLocus + fRange(Vec2(-4, -4), Vec2(4, 4)))
pScale:Init(5)
pAge:Anim(pAge + fAge())
Anim(fExpire(fGreater(pAge, 330)))

function Update(elapsed)
  if gActive then
    CreateParticles(3)
  end
end
