.CampaignStatus
.Callsign Baddog
.Total 5
.Completed 2
.Branch1 1
.Branch2 -1
.Stage1Wins 1
.Stage1Losses 1
.Stage2Wins 0
.Stage2Losses 0
.Stage3Wins 0
.Stage3Losses 0
.SpecialBranch -1
.EndCampaignStatus
