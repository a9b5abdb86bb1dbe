-- The trail behind an item flying into the inventory bar: while the flight runs, two sparks a
-- frame where the item is, each gone after a quarter of a second.
pAge = Allocate(1)
SetNumParticles(48)
pPosition:Init(dLocus + fRange(Vec2(-4, -4), Vec2(4, 4)))
pScale:Init(5)
pAge:Anim(pAge + fAge())
Anim(fExpire(fGreater(pAge, 250)))

function Update(elapsed)
  if gActive then
    CreateParticles(2)
  end
end
