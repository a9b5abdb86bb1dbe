game_spec={["scenes"]={[1]="motel_room"},["current_scene"]="motel_room",["block_amount"]=0}
t={}
